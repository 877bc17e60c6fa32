#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPersonnel;

// The absences of the staff member selected in the staff tree (6055). No
// data source exists yet: the rows are fixed examples and the buttons and
// filter entries do nothing.
class TFrmPersonnelAbsenceIndividuelle : public QWidget
{
    Q_OBJECT

public:
    enum Colonne {
        colCoche,
        colImage,
        colDateDebut,
        colDateFin,
        colTypeAbsence,
        colTotJour,
        colTotJourOuv,
        colDateSignalement,
        colRemarques
    };
    // An absence whose notice is missing, and one in order.
    static constexpr int kImageIncomplet = 1;
    static constexpr int kImageEnOrdre = 0;

    explicit TFrmPersonnelAbsenceIndividuelle(QWidget *parent = nullptr);

    TPersonnel *Personnel() const { return m_personnel; }
    static int ImageEtat(const QTreeWidgetItem *item);

    QLabel *lblTitre;
    QLabel *lblNom;
    QTreeWidget *tgDossiers;
    QLabel *lblAffichage;
    QPushButton *btnFiltre;
    QPushButton *btnSelectNone;
    QPushButton *btnSelectAll;
    QPushButton *btnModifier;
    QPushButton *btnCertimed;
    QPushButton *btnAjouter;
    QPushButton *btnSupprimer;
    QLabel *lblManquants;
    QLabel *lblEnOrdre;
    QMenu *pmFiltre;
    QAction *mnuJustifie;
    QAction *mnuInjustifie;

protected:
    void customEvent(QEvent *event) override;

private:
    void RemplitAbsences();

    TPersonnel *m_personnel = nullptr; // not owned: the year's
};
