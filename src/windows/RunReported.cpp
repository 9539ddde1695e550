/*
 * Runs a command inside a try block; a user error, a database error or any other standard
 * exception becomes an Error Result message and a false return.
 */
#include "windows/RunReported.h"

#include "data/DbError.h"
#include "platform/HelpAgent.h"
#include "windows/UserError.h"

#include <QString>

bool RunReported(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const UserError& e) {
        ShowErrorResult(e.text());
    } catch (const DbError& e) {
        ShowErrorResult(e.text());
    } catch (const std::exception& e) {
        ShowErrorResult(QString::fromUtf8(e.what()));
    }
    return false;
}
