#pragma once

#include "gradeentry/AttributionBulletins.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QVBoxLayout;
class QAction;
class TClasse;
class TEcole;
class TReport;
class TReportPageView;
class TStringGrid;
class TWizardPage;
class TWizardPages;

// "Attribution des Bulletins": the modal wizard in which the secretariat
// assigns report-card models to the course grids, changes their periods,
// removes or replaces assignments and recomputes the "Forme 3" cards.
// Everything stays in the window's own year until "Terminer".
class TFrmAttributionBulletin : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAttributionBulletin(QWidget *parent = nullptr);
    ~TFrmAttributionBulletin() override;

    // The main window's year (its sites) and the primary-school mode.
    void InitForSchool(TEcole *ecole, bool fondamental);
    // The year worked on; the main window's when 0.
    int AnneeScolaire = 0;
    int ShowModal();

    TAttributionBulletinsEtat &Etat() { return m_etat; }
    TRouteAttribution Route() const { return m_route; }

    // The main window's WBE report-card referential; the buttons stay hidden
    // while it is empty.
    std::function<void()> OuvreReferentielWBE;
    // The file "&Mettre à jour le modèle" reads; empty: nothing chosen.
    std::function<QString()> ChoisitFichierModele;

    TWizardPages *wmWizard1;
    TWizardPage *wpStart;
    TWizardPage *wpModele;
    TWizardPage *wpPeriode;
    TWizardPage *wpBulletinClasse;
    TWizardPage *wpCreation;
    TWizardPage *wpModifBulletin;
    TWizardPage *wpFin;
    TWizardPage *wpForme3;
    TWizardPage *wpRemplacement;

    QRadioButton *rbNewModele;
    QRadioButton *rbModifPeriode;
    QRadioButton *rbSupprime;
    QRadioButton *rbResynchForm3;
    QRadioButton *RadioButton1;

    QTreeWidget *tvModeleBulletin;
    QAction *Changerdemodle1;
    QScrollArea *sbApercuPortrait;
    QScrollArea *sbApercuPaysage;
    TReportPageView *frPreviewPortrait;
    TReportPageView *frPreviewPaysage;
    QPushButton *btnReferentielWBE;
    QPushButton *btnReferentielWBE2;

    QLabel *lblModelePeriode;
    TStringGrid *grdPeriode;
    QTreeWidget *lstBulletinClasse;

    QLabel *lblAssignation;
    QProgressBar *pbAssignation;
    QLabel *lblCreation;
    QProgressBar *pbCreation;
    QLabel *lblSynchro;
    QProgressBar *pbSynchro;
    QWidget *pnlPlateforme;

    QTreeWidget *LstBulletinAModifier;
    QLabel *lblDefinition;
    TStringGrid *grdPeriodeAModifier;

    QLabel *lblAnalyse;
    QProgressBar *pbClasses;
    QLabel *lblSynchroEleves;
    QProgressBar *pbEleves;

    QTreeWidget *lvChangementBulletinClasse;

    // The prepared preview of the chosen model; null when its layout is
    // empty or unreadable.
    const TReport *Apercu() const { return m_apercu.get(); }

    // The grid rows of the pages read back as period rows.
    QList<TLignePeriode> LignesGrille(const TStringGrid *grille) const;
    // The ticked rows of the grids page.
    QList<TClasse *> GrillesCochees() const;

    void FormShow();
    void FormClose();
    void wpStartShow();
    void rbNewModeleClick();
    void rbModifPeriodeClick();
    void rbSupprimeClick();
    void rbResynchForm3Click();
    void RadioButton1Click();
    void tvModeleBulletinClick();
    void tvModeleBulletinChecking(QTreeWidgetItem *item);
    void Changerdemodle1Click();
    void wpPeriodeShow();
    bool wpPeriodeCanHide();
    void wpBulletinClasseShow();
    // A click in a row's box area or the space bar on it.
    void lstBulletinClasseCoche(QTreeWidgetItem *item);
    void wpModifBulletinShow();
    void LstBulletinAModifierChange(QTreeWidgetItem *item);
    void lvChangementBulletinClasseCoche(QTreeWidgetItem *item);
    void btnReferentielWBEClick();
    void wmWizard1Finish();
    void wmWizard1Cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChoisitRoute(TRouteAttribution route);
    void RemplitListes();
    void ConstruitApercu();
    void SetOccupe(bool occupe);

    TAttributionBulletinsEtat m_etat;
    TEcole *m_ecole = nullptr;
    bool m_fondamental = false;
    bool m_occupe = false;
    bool m_coche = false; // ticks being set by the window itself
    TRouteAttribution m_route = TRouteAttribution::AjoutModele;
    TClasseBulletin *m_definitionModif = nullptr;
    std::unique_ptr<TReport> m_apercu;
    QVBoxLayout *m_corpsFin = nullptr;
};

// The main window's WBE report-card referential; empty while there is none
// to open (see InstallReferentielBulletinsWBE).
std::function<void(QWidget *parent)> &ReferentielBulletinsWBE();
// The referential the network publishes is not shipped: a workstation names
// its address (setting Deploiement/ReferentielBulletinsWBE); empty when none.
QString AdresseReferentielBulletinsWBE();
// Opens that address; the desktop's browser when empty (tests replace it).
std::function<bool(const QUrl &)> &OuvreurReferentielBulletinsWBE();
// Fills ReferentielBulletinsWBE() with the opening of that address when the
// workstation names one, and empties it otherwise.
void InstallReferentielBulletinsWBE();
// "Attribution des Bulletins" of the report-card administration toolbar.
void btnAttributionsBulletinsClick(class TFrmMain &main);
void RegisterAttributionBulletinCommand();
