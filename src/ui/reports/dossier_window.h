#pragma once

#include <optional>

#include <QStringList>
#include <QWidget>

class QComboBox;

namespace fvm {

class FlonkerveldManagerApp;

// The small modal window "Verzekeringsdossier" before the dossier is made:
// for which location ("Alle locaties" or one of them), then "Maken" or "Annuleren".
class DossierWindow : public QWidget {
    Q_OBJECT
public:
    // locations: as dossier_locations gives them (the empty text for the
    // pieces without one).
    DossierWindow(FlonkerveldManagerApp& app, const QStringList& locations);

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
