#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The entry dossiers of newly engaged staff members and the documents they
// still miss. No data source exists yet: the rows are fixed examples.
class TFrmPersonnelEntreeDossier : public QWidget
{
    Q_OBJECT

public:
    // tgDossiers: the check box and the state image come first.
    enum Colonne { colCoche, colImage, colNomPrenom, colFonction, colDateEntree, colCommentaires, colRappel };
    // The state image of an incomplete dossier, and of one in order.
    static constexpr int kImageIncomplet = 1;
    static constexpr int kImageEnOrdre = 0;

    explicit TFrmPersonnelEntreeDossier(QWidget *parent = nullptr);

    static int ImageEtat(const QTreeWidgetItem *item);

    QLabel *lblTitre;
    QTreeWidget *tgDossiers;
    QLabel *lblAffichage;
    QPushButton *btnFiltre;
    QPushButton *btnSelectNone;
    QPushButton *btnSelectAll;
    QPushButton *btnRappelSms;
    QPushButton *btnRappelEmail;
    QLabel *lblIncomplets;
    QLabel *lblEnOrdre;
    QMenu *pmFiltre;
    QAction *mnuJustifie;   // "Afficher les dossiers en ordre"
    QAction *mnuInjustifie; // "Afficher les dossiers incomplets"

public Q_SLOTS:
    void FormShow();
    void btnFiltreClick();
    void mnuJustifieClick();
    void mnuInjustifieClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();

private:
    void RemplitDossiers();
};

// The commands "Dossiers en cours" and "Absences" of the "Personnel" tab.
void RegisterPersonnelExemplesCommands();
