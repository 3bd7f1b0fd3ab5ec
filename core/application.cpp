#include "core/application.h"

#include <memory>
#include <string>

#include "runtime/db/transaction.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane {

namespace {

// The globals exist from the creation of the application object on. A value
// the host set before the object was created (the connection settings it
// was started with) is kept, so that open copies it.
void ensure_string_globals() {
    for (const char* name : kStringGlobals)
        if (!rt::globals().has(name)) rt::globals().set(name, std::string());
}

void on_create(vorn2000_telvane& app) {
    app.AppName = "vorn2000_telvane";
    ensure_string_globals();
    auto& g = rt::globals();
    // message and error are the runtime's own objects; the globals name them.
    g.set_object_ref<rt::MessageObject>("message", &rt::message());
    g.set_object("sqlca", std::make_shared<rt::db::Transaction>());
    g.set_object("sqlda", std::make_shared<DynamicDescriptionArea>());
    g.set_object("sqlsa", std::make_shared<rt::db::StagingArea>());
    g.set_object_ref<rt::ErrorObject>("error", &rt::error());
}

// A null global is copied as null; the transaction's properties cannot hold
// null, so it arrives as an empty text.
std::string text_or_empty(const rt::Value& v) {
    return v.is_null() ? std::string() : v.to_string();
}

void on_open() {
    auto& g = rt::globals();
    auto tran = std::make_shared<rt::db::Transaction>();
    const rt::Value server = g.get("cnt_string");
    const rt::Value user = g.get("usr_name");
    tran->DBMS = kOracleDbms;
    tran->ServerName = text_or_empty(server);
    tran->UserID = text_or_empty(user);
    tran->LogID = text_or_empty(user);
    tran->LogPass = text_or_empty(g.get("usr_pass"));
    // A null server makes the whole parameter null: it then names no database.
    tran->DBParm =
        server.is_null() ? std::string() : "Connectstring='DSN=" + server.to_string() + "'";
    g.set_object("tran_orcl", std::move(tran));
    rt::Open("w_splash");
}

void on_close() {
    auto& g = rt::globals();
    if (auto* tran = rt::shared_transaction()) {
        // The outcome is not examined: the transaction goes either way.
        if (tran->IsConnected()) tran->Disconnect();
        g.reset_object("tran_orcl");
    }
}

void on_destroy() {
    for (const char* name : {"sqlca", "sqlda", "sqlsa", "error", "message"})
        rt::globals().reset_object(name);
}

}  // namespace

vorn2000_telvane::vorn2000_telvane() : rt::Application("vorn2000_telvane") {
    on("create", [this] { on_create(*this); });
    on("destroy", [] { on_destroy(); });
    on("close", [] { on_close(); });
    on("open", [](rt::Args&) { on_open(); });
    on("systemerror", [] { rt::Open("w_system_error"); });
}

}  // namespace telvane
