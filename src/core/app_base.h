#pragma once
// AppBase: the running app object (p->pApp). Panels that changed project data ask it to save
// the project state; the desktop program supplies the saver.

#include <functional>
#include <string>

class AppBase
{
public:
    // Writes the project state; false with a reason in Error (a sentence for the user).
    using Saver = std::function<bool(std::string* Error)>;

    virtual ~AppBase();

    void SetProjectSaver(Saver NewSaver);
    // Saves now. Fails with "No project is open." when no saver is set.
    virtual bool SaveProjectState(std::string* Error = nullptr);

private:
    Saver ProjectSaver;
};
