#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TFaitDiscipline;
class TFrmDiscipline2;

// "Validation des rapports disciplinaires": the head reads each behaviour
// report awaiting validation, completes or groups them in an embedded
// discipline file, looks at the pupil's history and validates with or
// without a sanction.
class TFrmValidationProviseur2 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmValidationProviseur2(QWidget *parent = nullptr);
    ~TFrmValidationProviseur2() override;

    static constexpr int kLimiteEleves = 40;

    void Init(TEcole *ecole, const QString &userCode);
    void FormShow();
    void LoadReports();
    void MajNombre();
    void tvEleveFaitChange();
    void ShowReportText();
    void btnRapportClick();
    void btnCompleterRapportClick();
    void btnHistoriqueClick();
    void btnRegroupeRapportClick();
    void btnAppliqueSanctionClick();
    void btnAppliquePasSanctionClick();
    void btnLMVClick();
    void OnFactsChanged();

    // The selected report, null on a site node or without selection.
    TFaitDiscipline *RapportSelectionne() const;
    TEleve *EleveSelectionne() const;
    TFrmDiscipline2 *Embarquee() const { return m_discipline; }
    bool PlusDeRapports() const { return m_plus; }
    // The steps the last downloads showed in their progress window.
    int EtapesProgres() const { return m_etapesProgres; }
    static int FaitDuNoeud(const QTreeWidgetItem *n);
    static int EleveDuNoeud(const QTreeWidgetItem *n);

    QTreeWidget *tvEleveFait;
    QToolButton *btnRapport;
    QToolButton *btnCompleterRapport;
    QToolButton *btnHistorique;
    QToolButton *btnRegroupeRapport;
    QToolButton *btnAppliqueSanction;
    QToolButton *btnAppliquePasSanction;
    QToolButton *btnLMV;
    QLabel *lblInfoNombreRapport;
    QLabel *lblInfoComplement;
    QWidget *PanRichEdit;
    QTextEdit *re_resume;
    QWidget *panContenu;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreeEmbarquee();
    void PlaceEmbarquee(bool barreVisible);
    void AppliqueModes();
    void ModeRapport();
    void SelectionneNoeud(QTreeWidgetItem *n);
    QTreeWidgetItem *NoeudDuFait(int faitId) const;
    QList<QTreeWidgetItem *> NoeudsRapports() const;
    void SupprimeSitesVides();
    void ApresValidation(int eleveId, bool confirme);
    void OffreRapport(int eleveId, TFaitDiscipline *fait);
    void EnvoiePlateforme(TEleve *eleve, TFaitDiscipline *fait);

    TEcole *m_ecole = nullptr;
    QString m_userCode;
    TFrmDiscipline2 *m_discipline = nullptr;
    bool m_plus = false;
    bool m_montre = false;
    bool m_changement = false;
    int m_etapesProgres = 0;
};

// The "Validation des rapports disciplinaires" command of the "Discipline" tab.
void InstallValidationProviseur2Command();
