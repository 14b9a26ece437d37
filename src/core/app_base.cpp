/*
 * Saves through a replaceable callback and gives the caller a sentence for each failure.
 */
#include "core/app_base.h"

AppBase::~AppBase() = default;

void AppBase::SetProjectSaver(Saver NewSaver)
{
    ProjectSaver = std::move(NewSaver);
}

bool AppBase::SaveProjectState(std::string* Error)
{
    if (!ProjectSaver) {
        if (Error)
            *Error = "No project is open.";
        return false;
    }
    std::string Reason;
    if (ProjectSaver(&Reason))
        return true;
    // A saver may fail without a reason; the fallback keeps Error from ending up empty.
    if (Error)
        *Error = Reason.empty() ? "The project state could not be saved." : Reason;
    return false;
}
