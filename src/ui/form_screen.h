#pragma once

namespace fvm {

// A screen whose input is stored only by saving (the item form, the repair
// form). The main window asks before such a screen is left with changes that
// weren't saved, and Ctrl+S saves it.
class FormScreen {
public:
    virtual ~FormScreen() = default;
    // Whether anything differs from what the form showed when it opened.
    virtual bool has_unsaved_changes() const = 0;
    // What the form's "Opslaan" does.
    virtual void save() = 0;

protected:
    FormScreen() = default;
    FormScreen(const FormScreen&) = default;
    FormScreen& operator=(const FormScreen&) = default;
};

}  // namespace fvm
