#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TFrmMain;
class TTypeRepas;
struct TSaisieTypeRepas;

// "Gestionnaire de repas": the meal catalogue with its prices (one price or
// the tariffs by category), from which the wizard adds and changes a type,
// and types are withdrawn and restored (meals/CatalogueRepas.h).
class TFrmListeTypeRepas : public QWidget
{
public:
    explicit TFrmListeTypeRepas(QWidget *parent = nullptr);

    void Init(TEcole *ecole);
    void RemplitListe();

    QLabel *lblTitre;
    QToolBar *barOutils;
    QAction *btnAjout;
    QAction *btnModifier;
    QAction *btnSuppression;
    QAction *btnRestaurer;
    QAction *btnAfficheSupprimer;
    QTreeWidget *tvTypeRepas;

    void btnAjoutClick();
    void btnModifierClick();
    void btnSuppressionClick();
    void btnRestaurerClick();
    void btnAfficheSupprimerClick();
    void tvTypeRepasChange();

    TTypeRepas *TypeSelectionne() const;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    // Runs the wizard until the values are saved or given up; the type
    // saved, null when given up or refused.
    TTypeRepas *OuvreAssistant(const QString &titre, TTypeRepas *type, TSaisieTypeRepas saisie);
    void Selectionne(const TTypeRepas *type);
    // The catalogue to the platform; a send that did not go through is told.
    void EnvoieCatalogue();

    TEcole *m_ecole = nullptr;
    bool m_montre = false;
};

// Docks the catalogue for the main window's school year.
void DockeListeTypeRepas(TFrmMain &main);
// The "Gestionnaire de repas" command of the "Repas" tab.
void InstallListeTypeRepasCommand();
