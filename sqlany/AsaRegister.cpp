// Design-time registration of the SQL Anywhere session and statement; kept
// apart so that a build without design-time support leaves it out.
#include "platform/designer/Designer.h"
#include "sqlany/SlxAsa.h"

namespace slx {

void SlxAsa::Register() {
    std::vector<designer::TComponentClassRef> Classes;
    Classes.push_back({"TAsaSession", [](vcl::TComponent* Owner) -> vcl::TComponent* {
                           return vcl::Create<TAsaSession>(Owner);
                       }});
    Classes.push_back({"TAsaSQL", [](vcl::TComponent* Owner) -> vcl::TComponent* {
                           return vcl::Create<TAsaSQL>(Owner);
                       }});
    designer::RegisterComponents("Solenix", Classes);
}

}  // namespace slx
