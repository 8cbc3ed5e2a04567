#pragma once
// The order execution of a letter-id site refusing every order, as an executing department that
// is closed does, until the scope ends.
#include "testdb.h"

#include <QString>

namespace orderexecution {

class Refusing {
public:
    Refusing() {
        testdb::exec("create or replace procedure SP_YJ_YWZXGD(PYJDJH0 numeric, PZXJLID numeric, PZXSL00 numeric, PZXR000 numeric, "
                     "PZXKS00 numeric, PXTZDZX varchar, PCOMMIT varchar) language plpgsql as $$ begin "
                     "raise exception '医技单%执行科室未开放', PYJDJH0; end $$");
    }
    ~Refusing() { testdb::exec(definition_); }
    Refusing(const Refusing&) = delete;
    Refusing& operator=(const Refusing&) = delete;

private:
    QString definition_ = testdb::scalar("select pg_get_functiondef('sp_yj_ywzxgd'::regproc)");
};

}  // namespace orderexecution
