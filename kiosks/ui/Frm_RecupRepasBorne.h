#pragma once

#include "kiosks/RecupRepasBorne.h"

#include <QWidget>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class TEcole;

// The technician's repair of kiosk meals (the "Debug" menu's
// "RecupRepasBorne"): movement files listed and paired with the chosen day's
// meal rows, the missing ones written on "Mémoriser les mouvements".
class TFrmRecupRepasBorne : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecupRepasBorne(QWidget *parent = nullptr);
    ~TFrmRecupRepasBorne() override;

    void SetEcole(TEcole *ecole);
    TRecupRepasBorne *Recup() const { return m_recup.get(); }

    // "Ouvrir votre fichier de mouvements": the chosen file's movements
    // appended, its bad lines named in a warning, then MatchMovements.
    void BitBtn1Click();
    // The same for a file given (the dialog's answer; the tests' way in).
    void OpenMovementFile(const QString &path);
    void MatchMovements();
    // "Mémoriser les mouvements": RecordMissingMeals, then "Terminer".
    void RecordMissingMeals();
    void btnEtape2Click() { RecordMissingMeals(); }

    // The dialog that chooses a file (empty: none chosen); the tests' hook.
    using TChoixFichier = std::function<QString(QWidget *)>;
    void SetChoixFichier(TChoixFichier choix) { m_choix = std::move(choix); }

    QPushButton *BitBtn1;
    QPushButton *btnEtape2;
    QDateEdit *dtpDate;
    QLabel *lblCount;
    QTreeWidget *tvRepas; // "Existe", "ID", "idEleve", "TypeRepas", "Cout", "Date", "Heure"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void dtpDateChange();
    void RefreshGrid();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TRecupRepasBorne> m_recup;
    TChoixFichier m_choix;
};

// The main window's command "Ventes de fabrications techniques" (meals tab,
// behind the meal module's version check) and the "Debug" menu's
// "RecupRepasBorne".
void InstallAchatsDirectsCommands();
