#pragma once

#include "discipline/GestionSanctions.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TFaitDiscipline;
class TRegistreDiscipline;
class TTypeSanction;

// What the planning print needs: its name, the heading of the column ticked
// by hand, the grid whose columns and rows it prints (all but `ColonneOmise`)
// and the main window's school name and year label.
struct TPlanningGestion
{
    QString Nom;
    QString TypeCheck;
    QString NomEcole;
    QString AnneeScolaire;
    const QTreeWidget *Grille = nullptr;
    int ColonneOmise = 8;
};
using TPlanningPrinter = std::function<void(const TPlanningGestion &)>;
// The report layer installs the printer; none, the user is told.
void SetPlanningPrinter(TPlanningPrinter printer);
// The notices and letters of the manager's rows (kinds of PrintDocDiscipline);
// without a printer installed the window's own routes print them.
using TDocGestionPrinter = std::function<void(class TFrmGestionSanction4 &, int kind)>;
void SetDocGestionPrinter(TDocGestionPrinter printer);

// "Gestionnaire de Sanctions": every planned day of a period and family of
// sanctions of the school year, to tick the ones carried out and print the
// planning.
class TFrmGestionSanction4 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGestionSanction4(QWidget *parent = nullptr);
    ~TFrmGestionSanction4() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    void SetCodeUser(const QString &code) { m_codeUser = code; }
    TEcole *Ecole() const { return m_ecole; }

    void FormShow();
    void LoadSanctions();
    void DateTimePicker1CloseUp() { LoadSanctions(); }
    void DateTimePicker2CloseUp() { LoadSanctions(); }
    void cmbFamilleSanctionChange() { LoadSanctions(); }
    void btnToutesLesSanctionsClick() { LoadSanctions(); }
    void DCTreeGrid1CheckClick(QTreeWidgetItem *node);
    void SpeedButton1Click();
    void btnRepportClick();
    void btnAgravSancClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    // The letters and notices; kind 0 notices and letters, 1 notices, 2
    // letters to parents, 3 exclusion letters.
    void PrintDocDiscipline(int kind);
    // 0 detentions, 1 exclusions, 2 punishments.
    void PrintPlanning(int kind);
    // The letters of the ticked rows by e-mail (6062).
    void OnSendByMail();
    // The ticked rows that are days; `coches` counts every ticked node.
    QList<const TLigneGestionSanction *> LignesCochees(int *coches = nullptr) const;

    // The row's day, null for a site row or none.
    const TLigneGestionSanction *LigneDuNoeud(const QTreeWidgetItem *node) const;
    const TListeGestionSanctions &Liste() const { return m_liste; }

    QLabel *lblTitre;
    QDateEdit *DateTimePicker1;
    QDateEdit *DateTimePicker2;
    QComboBox *cmbFamilleSanction;
    QToolButton *btnToutesLesSanctions;
    QToolButton *btnAgravSanc;
    QToolButton *btnRepport;
    QToolButton *SpeedButton1;
    QToolButton *btnSelectAll;
    QToolButton *btnSelectNone;
    QTreeWidget *DCTreeGrid1;
    QStatusBar *StatusBar1;
    QTreeWidget *TreeView1;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Ticks or unticks every row that has a box.
    void CocheTout(Qt::CheckState etat);
    void OnPrintRequest();
    void OnPrintReport(int index);
    void OnYearChanged();
    void ViderGrille();
    // The notices and letters of either route (PRJ_DOCBIS).
    void ImprimeLettresGestion(int kind);
    // The highlighted row's fact in its pupil's reduced register; null, the
    // user told, without a row, or (the list read again) when the fact or
    // its sanction is gone.
    TFaitDiscipline *FaitDeLaLigneCourante(TRegistreDiscipline *&reg, int &eleveId);

    TEcole *m_ecole = nullptr;
    QString m_codeUser;
    std::unique_ptr<TTypeSanction> m_types;
    TListeGestionSanctions m_liste;
    bool m_chargement = false;
};

// The "Gestionnaire des Sanctions" button of the "Discipline" tab.
void InstallGestionSanction4Command();
