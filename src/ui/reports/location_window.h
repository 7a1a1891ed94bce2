#pragma once

#include <optional>

#include <QStringList>
#include <QWidget>

class QComboBox;

namespace fvm {

class FlonkerveldManagerApp;

// A small modal window that asks for which location to make something
// ("Alle locaties" or one of them), then "Maken" or "Annuleren": before the
// box labels and before the insurance dossier.
class LocationWindow : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString name;   // object name of the window; its parts are "{name}_location", "_make", "_cancel"
        QString title;  // the window's title
        QString intro;  // what will be made
    };
    // locations: as the storage tree holds them (the empty text for the
    // pieces without one).
    LocationWindow(FlonkerveldManagerApp& app, const QStringList& locations, const Texts& texts);

    QComboBox* location_choice() const { return choice_; }
    // The chosen location, or nothing for all of them.
    std::optional<QString> chosen_location() const;

Q_SIGNALS:
    void make_requested(const std::optional<QString>& location);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void make();

    QStringList locations_;
    QComboBox* choice_ = nullptr;
};

}  // namespace fvm
