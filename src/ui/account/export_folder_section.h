#pragma once

#include <QWidget>

class QPushButton;

namespace fvm {

class ElidedLabel;
class FlonkerveldManagerApp;

// "Exportmap" on the settings screen: the folder every export is written
// into, "Wijzigen…" to choose another and "Standaard" to go back to the
// program's own. Each choice is saved at once.
class ExportFolderSection : public QWidget {
    Q_OBJECT
public:
    explicit ExportFolderSection(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // "Wijzigen…".
    void choose_folder();
    // "Standaard".
    void use_default_folder();

    ElidedLabel* folder_label() const { return folder_label_; }

private:
    void show_folder();

    FlonkerveldManagerApp& app_;
    ElidedLabel* folder_label_ = nullptr;
    QPushButton* default_button_ = nullptr;
};

}  // namespace fvm
