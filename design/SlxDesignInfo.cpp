// The designer's view of the core session and the dataset classes.
#include "design/SlxDesignInfo.h"

#include "dataset/SlxBasDS.h"
#include "dataset/SolenStoredProc.h"

namespace slx {

using designer::TPropInfo;

// Describes the session, dataset and stored-procedure classes to the designer, as class names with
// their parents and properties. For the session and the dataset, SlxPublishedInfo walks the
// published table, takes a first guess at a row from SlxUntypedProperty and replaces it with the
// typed property of the same name, if one is given. The accessors receive a plain component and
// cast it, so one of another class yields an empty text or no object.
TPropInfo SlxUntypedProperty(const char* Name, const char* Default) {
    TPropInfo P;
    P.Name = Name;
    // A null Default becomes an empty text, since std::string must not be built from a null
    // pointer.
    std::string D = Default ? Default : "";
    // The default is tested before the name, so a row "OnTop" with default "False" would be a
    // Boolean, not an event.
    if (vcl::SameText(D, "True") || vcl::SameText(D, "False")) {
        P.TypeName = "Boolean";
        P.Kind = designer::tkEnumeration;
    } else if (P.Name.rfind("On", 0) == 0 || P.Name.rfind("Before", 0) == 0 ||
               P.Name.rfind("After", 0) == 0) {
        P.TypeName = "TNotifyEvent";
        P.Kind = designer::tkMethod;
    }
    return P;
}

void SlxRegisterCoreDesignInfo() {
    using designer::RegisterClassInfo;
    // Parents are registered ahead of the classes that name them as parent.
    RegisterClassInfo({"TPersistent", "", {}});
    RegisterClassInfo({"TComponent", "TPersistent", {}});
    RegisterClassInfo({"TStrings", "TPersistent", {}});
    RegisterClassInfo({"TSolenParams", "TPersistent", {}});
    RegisterClassInfo(
        {"TSolenSession", "TComponent",
         SlxPublishedInfo(
             TSolenSession::PublishedProperties(),
             {
                 SlxStringProperty<TSolenSession>("LibraryFile", &TSolenSession::LibraryFile,
                                                  &TSolenSession::SetLibraryFile),
                 SlxStringProperty<TSolenSession>("LibraryPath", &TSolenSession::LibraryPath,
                                                  &TSolenSession::SetLibraryPath),
                 SlxStringProperty<TSolenSession>("LoginDatabase", &TSolenSession::LoginDatabase,
                                                  &TSolenSession::SetLoginDatabase),
                 SlxStringProperty<TSolenSession>("LoginUser", &TSolenSession::LoginUser,
                                                  &TSolenSession::SetLoginUser),
             })});
    TPropInfo Session = SlxObjectProperty<TSolenDataset>(
        "Session", "TSolenSession",
        [](TSolenDataset* D) -> vcl::TPersistent* { return D->GetSession(); });
    // SlxObjectProperty sets only GetObject; this adds the text, the session's name, or empty
    // without a session.
    Session.GetStr = [](vcl::TComponent* C) -> std::string {
        auto* D = dynamic_cast<TSolenDataset*>(C);
        return D && D->GetSession() ? D->GetSession()->Name() : std::string();
    };
    RegisterClassInfo(
        {"TSolenDataset", "TComponent",
         SlxPublishedInfo(
             TSolenDataset::PublishedProperties(),
             {
                 SlxObjectProperty<TSolenDataset>(
                     "Params", "TSolenParams",
                     [](TSolenDataset* D) -> vcl::TPersistent* { return D->Params(); }),
                 SlxObjectProperty<TSolenDataset>(
                     "SQL", "TStrings",
                     [](TSolenDataset* D) -> vcl::TPersistent* { return D->SQL(); }),
                 Session,
             })});
    RegisterClassInfo({"TSolenCustomDataset", "TSolenDataset", {}});
    // This list bypasses the published table, so StoredProcName is registered whether or not a
    // table row names it.
    RegisterClassInfo({"TSolenCustomStoredProc",
                       "TSolenDataset",
                       {SlxStringProperty<TSolenCustomStoredProc>(
                           "StoredProcName", &TSolenCustomStoredProc::StoredProcName,
                           &TSolenCustomStoredProc::SetStoredProcName)}});
}

}  // namespace slx
