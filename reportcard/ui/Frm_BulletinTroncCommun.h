#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class TBulletinEleve;
class TBulletinEvaluation;
class TEcole;
class TEleve;
class TEvaluationButton;
class TMatiereEvaluation;
class TOutlookTabs;
class TPrintChoiceMessage;
class TUniteEvaluation;
enum class TCommentairePeriode;

// The dashboard ("Tableau de bord") of a first-year common-core pupil's
// report card: the units of each subject with the pupil's letters, the
// selected unit's expected outcome, result and teacher's comment, the
// council's synthesis and the school-life comment of a period, and the
// school's communication to all first-year pupils. The unit results are
// typed on Lumeval, not here. The main window docks it; the tree's selection
// (6024) drives it.
class TFrmBulletinTroncCommun : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinTroncCommun(QWidget *parent = nullptr);
    ~TFrmBulletinTroncCommun() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TEleve *EleveAffiche() const { return m_eleve; }
    // 1 to 3; 0 until a period is chosen or shown.
    int PeriodeAffichee = 0;

    // The four result buttons in the order of the page: "Non acquis",
    // "En cours", "Acquis", "Dépassé".
    static constexpr int kBoutonsResultat = 4;

    QStackedWidget *NotebookPrincipal;
    QLabel *lblInfoComplement;
    QScrollArea *ScrollBox1;
    TBulletinEvaluation *Evaluation;
    QWidget *PanOnglet;
    QTextEdit *RichEdit1;
    TOutlookTabs *tabInfos;
    QStackedWidget *NotebookBullletinInfo;
    TEvaluationButton *btnResultat[kBoutonsResultat];
    TEvaluationButton *btnNote = nullptr; // none with TC_NO_NOTE
    QPlainTextEdit *memRemarques;
    QPlainTextEdit *memAttenduGenerique;
    TOutlookTabs *tabPeriodeSynthese;
    QPlainTextEdit *memSyntheseClasse;
    TOutlookTabs *tabPeriodeVieScolaire;
    QPlainTextEdit *memVieScolaire;
    QPlainTextEdit *memCommunication;
    QWidget *PanDetail;
    QWidget *PanInfoEleve;
    QLabel *ImagePhoto;
    QLabel *lblNomEleve;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QToolButton *btnSizePanel;
    QToolButton *btnStretchPanel;
    QToolButton *btnAdapterVue;

    // The pupil's display (the refusals included); null: none.
    void AfficheEleve(TEleve *eleve);
    void ImprimeSelection(const QList<TEleve *> &eleves);

public Q_SLOTS:
    void SelectionUnite();
    void btnEvaluationClick();
    void tabPeriodeChange(TOutlookTabs *onglets, int index);
    void memSyntheseClasseExit();
    void memVieScolaireExit();
    void memCommunicationExit();
    void btnStretchPanelClick();
    void btnAdapterVueClick();
    void btnSizePanelClick();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConstruitPageBulletin(QWidget *page);
    QWidget *ConstruitPageResultat();
    QWidget *ConstruitPagePeriode(const char *nomPage, const char *nomOnglets, TOutlookTabs *&onglets,
                                  QPlainTextEdit *&memo, const char *nomMemo);
    void ChargeUnites();
    void AfficheResultatsUnites();
    void AffichePeriode();
    void AfficheIdentite();
    void PlaceBoutons();
    void AdapteLignes();
    void StockePeriode(QPlainTextEdit *memo, TCommentairePeriode champ);
    void ValideMemos();
    void NonDisponible(const QString &message);
    void DemandeImpression();
    void ImpressionChoisie(const TPrintChoiceMessage &choix);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TBulletinEleve *m_bulletin = nullptr;
};

// The "Tableau de bord" command of the report cards' tab.
void RegisterBulletinTroncCommunCommand();
void UnregisterBulletinTroncCommunCommand();
