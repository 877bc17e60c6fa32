#pragma once

#include "documents/AbsencesSms.h"
#include "documents/SmsRoutes.h"
#include "documents/ui/SmsRunEnd.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse;
class TEcole;
class TEleve;
class TFrmInProgress;

// What the wizard sends through besides the gateways of SmsRoutes: the phone,
// the messenger and Spryng. Empty members take the program's (the serial
// modem, no messenger, TDataModule1's SendSmsTo); tests put their fakes here.
struct TCanauxSmsAssistant
{
    FabriqueModem Modem;
    FabriqueMessenger Messenger;
    AppelSpryng Spryng;
};

// "Envoi de sms": tells the families by SMS that their child was absent or
// late without justification at chosen hours of a day. Run modally by the
// main window, which hands it the year and its tree's selection.
class TWizGsm : public QDialog
{
    Q_OBJECT

public:
    explicit TWizGsm(QWidget *parent = nullptr);
    ~TWizGsm() override;

    // The selected pupil and class only keep their place in the year's
    // caches; either may be null.
    void Init(TEcole *ecole, TEleve *eleve, TClasse *classe);
    TEcole *Ecole() const { return m_ecole; }

    // The header of the current page.
    QLabel *lblTitre;
    QLabel *lblSousTitre;
    // Page 1
    QWidget *wpSelectionTypeAbsence;
    QRadioButton *rbAbsence;
    QRadioButton *rbRetard;
    // Page 2
    QWidget *wpSelectionHeure;
    QDateEdit *dtPeriode1;
    QLabel *lblChoixDate;
    QLabel *lblChoixHeure;
    QWidget *PanHeure;
    QList<QCheckBox *> cbHeures; // cb1 to cb10, tag = hour number
    // Page 3
    QWidget *wmInteriorWizardPage1;
    QTreeWidget *ListView1;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    // End page
    QWidget *wmWelcomeWizardPage1;
    QLabel *lblDate;
    QLabel *lblTextHeure;
    QLabel *lblHeure;
    QLabel *lblStep1;
    QLabel *lblStep2;
    QLabel *lblStep3;
    QLabel *lblStep1Error;
    QLabel *lblStep2Error;
    QLabel *lblStep3Error;
    QCheckBox *cbCloseWizard;
    // The wizard's buttons
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;

    QWidget *CurrentPage() const;
    TTypeAbsenceSms Type() const;
    const THeuresSms &Heures() const { return m_heures; }
    TDateTime Date() const;
    void SetDate(TDateTime date);

    void Next();
    void Back();
    // The hour boxes' click: the hour set, lblHeure, lblDate, Next.
    void CollectHours();
    // The pupils to tell, for the kind, the date and the hours chosen.
    void FillStudentList();
    // The progress of the list's search; true when the user cancelled it.
    bool ShowSearchProgress(int position, int last, const QString &text);
    TFrmInProgress *SearchProgress() const { return m_progress.get(); }
    bool SearchCancelled() const { return m_rechercheAnnulee; }
    // The progress window comes once the search has lasted this long and is
    // repainted this often at most: a repaint a pupil would cost more than
    // the search itself.
    int ProgressIntervalMs = 100;
    // Finish: the SMS of the ticked rows by the school's road.
    void Finish();
    void SendThroughProviders();
    void SendSmsThroughPhone();
    void SendSmsThroughMessenger();
    // Cancel always closes.
    void CancelWizard();
    // The pupil of a row.
    static TEleve *RowStudent(const QTreeWidgetItem *item);
    // The run stopped before its end (a label says why): the wizard stays open.
    bool RunFailed() const { return m_echec; }

    // Escape and the close box: as Cancel, except that a run that stopped
    // keeps its labels on screen until Cancel.
    void reject() override;

    TCanauxSmsAssistant Canaux;
    // The error list's window (the recap by default).
    MontreErreurs MontreErreursSms = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildPage1();
    void BuildPage2();
    void BuildPage3();
    void BuildEndPage();
    void ShowPage(QWidget *page);
    void LeaveTypePage();
    void UpdateButtons();
    void SortColumn(int column);
    bool CanClose() const;
    void HideSteps();
    void SetStep(QLabel *label, const QString &text, const QColor &colour);
    void FailStep2();
    QList<QTreeWidgetItem *> TickedRows() const;
    // The SMS of a row: its pieces from the pupil and the row.
    TMessageAbsenceSms MessageOf(const QTreeWidgetItem *item) const;
    // A send that may wait on the network: on a worker thread, the wizard
    // repainting meanwhile; the boxes it raises are shown once it returns.
    bool SendInBackground(const std::function<bool()> &send);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr;
    QStackedWidget *m_pages = nullptr;
    QMap<QWidget *, QPair<QString, QString>> m_entetes; // title, subtitle by page
    THeuresSms m_heures;
    bool m_echec = false;
    bool m_envoye = false; // a run has taken place: no second one
    bool m_rechercheAnnulee = false;
    std::unique_ptr<TFrmInProgress> m_progress;
    QElapsedTimer m_progressClock;
};

// The main window's "Absences SMS" command (tab Absences): the wizard with
// the year and the tree's pupil and class, once the communication library
// is recent enough.
void RegisterAbsencesSmsCommand();
