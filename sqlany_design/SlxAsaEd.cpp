// The SQL Anywhere editors and their registration.
#include "sqlany_design/SlxAsaEd.h"

#include "design/SlxAbout.h"
#include "design/SlxDesignInfo.h"
#include "platform/db/Fields.h"
#include "platform/vcl/Forms.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"

namespace slx {

using namespace vcl;
using designer::TPropertyAttributes;

// Gives the form designer its verbs, a name list and class descriptions for the SQL Anywhere
// components. Register first publishes the class information through SlxRegisterAsaDesignInfo,
// then attaches the editors to components and properties by their class names. The login editor
// works on the live component of the form, so its verb runs a real login. The procedure name list
// queries the database through the session of the selected component.
void TAsaAboutComponentEditor::Edit() {
    TOwned<TSolenAboutBox> Box(Create<TSolenAboutBox>(Application()));
    Box->DBProductName = "Sybase SQL Anywhere";
    Box->ShowModal();
}

void TAsaLoginComponentEditor::Edit() {
    auto* Login = dynamic_cast<TAsaLogin*>(Component());
    // A component of another class leaves the form unmarked.
    if (!Login)
        return;
    Login->Execute();
    // Without a designer there is no form to mark, so the login is all that happens.
    if (Designer())
        Designer()->Modified();
}

// Index 0 is the one verb that GetVerbCount announces; another index does nothing.
void TAsaLoginComponentEditor::ExecuteVerb(int Index) {
    if (Index == 0)
        Edit();
}

std::string TAsaLoginComponentEditor::GetVerb(int Index) {
    return Index == 0 ? "&Login..." : std::string();
}

TPropertyAttributes TAsaStoredProcNameProperty::GetAttributes() {
    // With paMultiSelect the list also serves several selected components, though GetValues takes
    // the session from the first alone.
    return {designer::paValueList, designer::paMultiSelect, designer::paSortList};
}

void TAsaStoredProcNameProperty::GetValues(const designer::TGetStrProc& Proc) {
    // Created without an owner component, so the TOwned holder ends its life, also when Open
    // raises.
    TOwned<TAsaDataset> D(Create<TAsaDataset>(nullptr));
    // The base class is enough here, since only GetSession is needed. Another kind of component
    // gives a null session.
    auto* Owner = dynamic_cast<TSolenDataset*>(GetComponent(0));
    D->SetSession(Owner ? Owner->GetSession() : nullptr);
    // The join turns the creator number into the owner's name; rows come sorted by owner, then by
    // procedure.
    D->SQL()->Add(
        "select user_name, proc_name from sys.sysprocedure, sys.sysuserperms where "
        "creator=user_id order by 1,2");
    D->Open();
    // Trailing blanks are cut from each part before joining, so "DBA " and "p1 " become "DBA.p1".
    for (; !D->Eof(); D->Next())
        Proc(TrimRight(D->FieldByName("user_name")->AsString()) + "." +
             TrimRight(D->FieldByName("proc_name")->AsString()));
    D->Close();
}

namespace {

// Describes a link to a session for reading only: the object itself, or its name, empty when there
// is no link. Get is a plain function pointer, so a lambda passed here must not capture anything.
designer::TPropInfo SessionReference(const char* Name, TSolenSession* (*Get)(TComponent*)) {
    designer::TPropInfo P;
    P.Name = Name;
    P.TypeName = "TAsaSession";
    P.Kind = designer::tkClass;
    P.GetObject = [Get](TComponent* C) -> TPersistent* { return Get(C); };
    P.GetStr = [Get](TComponent* C) -> std::string {
        TSolenSession* S = Get(C);
        return S ? S->Name() : std::string();
    };
    return P;
}

}  // namespace

void SlxRegisterAsaDesignInfo() {
    using designer::RegisterClassInfo;
    // Runs before the entries below, which name TSolen classes as parents.
    SlxRegisterCoreDesignInfo();
    RegisterClassInfo({"TAsaSession", "TSolenSession",
                       SlxPublishedInfo(TAsaSession::PublishedProperties(),
                                        {
                                            SlxStringProperty<TAsaSession>(
                                                "LoginEngineName", &TAsaSession::LoginEngineName,
                                                &TAsaSession::SetLoginEngineName),
                                        })});
    RegisterClassInfo(
        {"TAsaSQL", "TComponent", SlxPublishedInfo(TAsaSQL::PublishedProperties(), {})});
    RegisterClassInfo(
        {"TAsaLogin", "TComponent",
         SlxPublishedInfo(TAsaLogin::PublishedProperties(),
                          {SessionReference("Session", [](TComponent* C) -> TSolenSession* {
                              auto* L = dynamic_cast<TAsaLogin*>(C);
                              return L ? L->Session() : nullptr;
                          })})});
    // The custom classes list no properties; they keep the parent chain whole, as from TAsaDataset
    // through TAsaCustomDataset to TSolenCustomDataset.
    RegisterClassInfo({"TAsaCustomDataset", "TSolenCustomDataset", {}});
    RegisterClassInfo({"TAsaDataset", "TAsaCustomDataset",
                       SlxPublishedInfo(TAsaDataset::PublishedProperties(), {})});
    RegisterClassInfo({"TAsaCustomStoredProc", "TSolenCustomStoredProc", {}});
    RegisterClassInfo({"TAsaStoredProc", "TAsaCustomStoredProc",
                       SlxPublishedInfo(TAsaStoredProc::PublishedProperties(), {})});
}

namespace SlxAsaEd {

void Register() {
    using designer::PropertyEditorFactory;
    SlxRegisterAsaDesignInfo();
    designer::RegisterPropertyEditor("string", "TAsaSession", "LibraryFile",
                                     "TSolenLibFileProperty",
                                     PropertyEditorFactory<TSolenLibFileProperty>());
    designer::RegisterPropertyEditor("string", "TAsaSession", "LibraryPath", "TSolenPathProperty",
                                     PropertyEditorFactory<TSolenPathProperty>());
    designer::RegisterPropertyEditor("string", "TAsaSession", "LoginDatabase",
                                     "TSolenDBFileProperty",
                                     PropertyEditorFactory<TSolenDBFileProperty>());
    designer::RegisterComponentEditor("TAsaSession", "TAsaAboutComponentEditor",
                                      designer::ComponentEditorFactory<TAsaAboutComponentEditor>());
    designer::RegisterComponentEditor("TAsaLogin", "TAsaLoginComponentEditor",
                                      designer::ComponentEditorFactory<TAsaLoginComponentEditor>());
    designer::RegisterPropertyEditor("string", "TAsaStoredProc", "StoredProcName",
                                     "TAsaStoredProcNameProperty",
                                     PropertyEditorFactory<TAsaStoredProcNameProperty>());
}

}  // namespace SlxAsaEd

}  // namespace slx
