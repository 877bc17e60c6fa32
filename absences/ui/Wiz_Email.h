#pragma once

#include "absences/NoticeAbsences.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;
class TCarteAbsence;
class TClasse;
class TEcole;
class TEleve;
class TFrmInProgress;

// "Assistant de signalisation des absences via courrier électronique": the
// period, the pupils with unjustified absences in it and an address, then
// one notice per address, each outcome logged in the pupil's file.
class TWizEmail : public QDialog
{
    Q_OBJECT

public:
    enum Page { PagePeriode, PageEleves, PageFin };

    explicit TWizEmail(QWidget *parent = nullptr);
    ~TWizEmail() override;

    void Init(TEcole *ecole, TEleve *eleve, TClasse *classe);
    void FillStudentList();
    QList<TDestinataireNotice> CollectRecipients() const;
    // Writes the notice into richFinAssistant (left empty when there is
    // nothing to say); `seconde` has no effect on the text.
    void BuildMessage(int eleveId, TDateTime debut, TDateTime fin, bool seconde = false);
    // False once the user cancelled the progress window.
    bool ShowMailListProgress(int position, int last, const QString &text, const QString &text2);

    int PageIndex() const;
    void Suivant();
    void Precedent();
    // The three wizard buttons.
    void wmWizard1Finish();
    void wmWizard1Cancel();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    int NombreCoches() const;

    QLabel *lblTitre;
    QLabel *lblSousTitre;
    QStackedWidget *pages;
    QDateEdit *dtDebut;
    QDateEdit *dtFin;
    QTreeWidget *ListView1;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QLabel *lblNombre;
    QLabel *lblPeriodeChoisie;
    QLabel *lblAppuyer;
    QLabel *lblProgression;
    QProgressBar *pbEnvoi;
    QTextEdit *richFinAssistant;
    QCheckBox *chkFermer;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void AllerA(int page);
    void wmInteriorWizardPage1Show();
    void wmWelcomeWizardPage1Show();
    TDateTime Debut() const;
    TDateTime Fin() const;
    bool Envoie();
    bool EstEleveInit(const TEleve *eleve) const;

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr;
    std::unique_ptr<TCarteAbsence> m_textes;
    std::unique_ptr<TFrmInProgress> m_progression;
};

// The Absences tab's "Absences courrier électronique": the wizard, modal,
// on the displayed year with the selected pupil and class.
void InstallWizEmail();
