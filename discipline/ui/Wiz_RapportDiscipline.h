#pragma once

#include "discipline/RapportsDiscipline.h"

#include <QDialog>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTextEdit;
class TEcole;
class TEleve;
class TProfesseur;
class TProfsBulletin;
class TListeFaitsCommis;
class TWizardPage;
class TWizardPages;

// "Assistant de rédaction de rapport de comportement": a teacher's (or a
// user's) behaviour report on one pupil, recorded as a fact awaiting the
// head's validation. Accepted when a fact was saved.
class TWizRapportDiscipline : public QDialog
{
    Q_OBJECT

public:
    explicit TWizRapportDiscipline(QWidget *parent = nullptr);
    ~TWizRapportDiscipline() override;

    // Teacher mode with `professeurId` > 0, user mode with `userCode`.
    void Init(TEcole *ecole, int professeurId, TEleve *eleve, const QString &userCode);

    void FormShow();
    void wpInfosPrelimShow();
    bool wmDescriptionSynthCanHide(bool forward);
    void wmEndWizardCanShow();
    void WizRappDiscFinish();
    void lbImprimerRapportClick();
    // The captions of the ticked kinds, page after page.
    QStringList checkBoxFinder() const;
    TRapportSaisi Saisie() const;
    // The fact recorded by the finish, 0 before.
    int FaitEnregistre() const { return m_faitEnregistre; }

    TWizardPages *WizRappDisc;
    TWizardPage *wpInfosPrelim;
    QList<TWizardPage *> wpDetailsFaits;
    TWizardPage *wmDescriptionSynth;
    TWizardPage *wmAnnexes;
    TWizardPage *wmEndWizard;

    QLabel *pix;
    QLabel *lb_nom;
    QLabel *lb_prenom;
    QLabel *lblClasse;
    QDateEdit *lb_datePicker;
    QRadioButton *rb_faitIsole;
    QRadioButton *rb_faitRepete;
    QRadioButton *rb_urgent;
    QRadioButton *rb_nonUrgent;
    QComboBox *cb_cours;
    QLineEdit *ed_local;
    QList<QLabel *> lblFamille;
    QList<QScrollArea *> sb_DetailFaits;
    QList<QCheckBox *> CasesFaits; // creation order
    QPlainTextEdit *memo_descSynth;
    QComboBox *cb_sanctionProposee;
    QPlainTextEdit *memo_travailPropose;
    QPlainTextEdit *mem_annexes;
    QLineEdit *ed_nbAnnexes;
    QSpinBox *ud_annexes;
    QTextEdit *re_resume;
    QPushButton *btnImprimerRapport;
    QLabel *FPUrlLabel2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void checkboxEverywhere();
    QString NomAuteur(bool titre) const;

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TProfesseur *m_professeur = nullptr;
    int m_professeurId = 0;
    QString m_userCode;
    std::unique_ptr<TProfsBulletin> m_profsBulletin;
    std::unique_ptr<TListeFaitsCommis> m_faits;
    int m_faitEnregistre = 0;
    bool m_montre = false;
};

// Opens the wizard modally; true when a report was saved.
bool OuvreAssistantRapport(QWidget *parent, TEcole *ecole, int professeurId, TEleve *eleve,
                           const QString &userCode);

// The teacher's "Rapport disciplinaire" (6048 after a saved report).
void InstallRapportDisciplineCommand();
