#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QWidget;
class TCompetencesMatieres;
class TEvaluationMatiere;
class TEvaluationsMatiere;
struct TSaisieEvaluation;

// "Ajout d'une nouvelle évaluation": the title, date, kind, maximum of points
// and competences of a teacher's evaluation. Nothing changes until
// "Valider" passes its checks; "Annuler" leaves the evaluation as it was.
class TFrmAjoutEvaluation : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutEvaluation(QWidget *parent = nullptr);
    ~TFrmAjoutEvaluation() override;

    // The subject's competences (those of the evaluation's class code are
    // offered) and the evaluation; neither is owned.
    void SetEvaluation(TCompetencesMatieres *liste, TEvaluationMatiere *evaluation);
    // With a list, "Valider" also saves the evaluation into it; a refused
    // save shows the database's message and keeps the dialog open with what
    // was typed, the evaluation and the list unchanged.
    void SetListeEvaluations(TEvaluationsMatiere *liste) { m_evaluations = liste; }
    // Asked at "Valider" before anything is written (a period locked
    // meanwhile); false keeps the dialog open, the controle telling why.
    void SetControleEcriture(std::function<bool()> controle) { m_controle = std::move(controle); }

    // The workspace's "Nouvelle évaluation": a new evaluation of the period,
    // subject, class, sub-class and teacher, dated today. Returns it once
    // numbered and saved in `liste`, which owns it; null when cancelled.
    static TEvaluationMatiere *Nouvelle(QWidget *parent, TCompetencesMatieres *competences,
                                        TEvaluationsMatiere &liste, int periodeNum, int matiereId,
                                        const QString &classeCode, const QString &sousClasse,
                                        int professeurId, const QString &libelleClasse,
                                        const QString &libelleMatiere, std::function<bool()> controle = {});
    // "Modifier l'évaluation": true once the change is saved in `liste`.
    static bool Modifie(QWidget *parent, TCompetencesMatieres *competences, TEvaluationsMatiere &liste,
                        TEvaluationMatiere *evaluation, std::function<bool()> controle = {});

    // What the controls hold now.
    TSaisieEvaluation Saisie() const;

    QWidget *PanTitre;
    QLabel *lblMatiere;
    QLabel *lblClasse;
    QLabel *lblPeriode;
    QLineEdit *edtTitre;
    QDateEdit *dtpDate;
    QRadioButton *rbCompetence;
    QRadioButton *rbRessource;
    QRadioButton *rbMixte;
    QWidget *PanRessource;
    QLineEdit *edtCoteMax;
    QWidget *PanCompetence;
    QListWidget *lstCompetenceDisponible;
    QListWidget *lstCompetenceAttribuee;
    QWidget *PanBoutons;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    // Heights of the dialog without the panels, and of each panel.
    static constexpr int kHauteurBase = 290;
    static constexpr int kHauteurRessource = 50;
    static constexpr int kHauteurCompetence = 196;

public Q_SLOTS:
    void FormShow();
    // Only "Valider" is checked; true lets the dialog close.
    bool FormCloseQuery();
    void rbCompetenceClick();
    void rbRessourceClick();
    void rbMixteClick();
    void lstCompetenceDisponibleClickCheck(QListWidgetItem *item);
    void lstCompetenceAttribueeClickCheck(QListWidgetItem *item);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Redimensionne();
    void Deplace(QListWidget *de, QListWidget *vers);

    TEvaluationMatiere *m_evaluation = nullptr;
    TEvaluationsMatiere *m_evaluations = nullptr;
    std::function<bool()> m_controle;
};
