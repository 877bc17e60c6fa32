/*
 * Shows one pupil's report card as a grid of subjects and units, above tabs for the selected
 * unit's result, its expected attainments, two comments per period and a message of the school.
 * Window messages drive it: customEvent receives the pupil, AfficheEleve chooses between the
 * notice page and the report card and refills the latter, and SelectionUnite mirrors the cell
 * picked in the grid. Unit results are only displayed; what gets written is the text of the three
 * memos. m_eleve, m_bulletin and PeriodeAffichee decide where a comment is stored, so pending text
 * is saved before another pupil or period is shown.
 */
#include "reportcard/ui/Frm_BulletinTroncCommun.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/MatriceFastRepport.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/BulletinTroncCommun.h"
#include "shell/BulletinEvaluation.h"
#include "shell/EvaluationButton.h"
#include "shell/Frm_Main.h"
#include "shell/OutlookTabs.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows fitted to the window, kept from one pupil (and one window) to the next.
bool g_adapterVueTroncCommun = false;

// Row height used whenever the rows are not fitted to the window; AdapteLignes comes back to it.
constexpr int kHauteurLigneTroncCommun = 44;

// Returns the widget it names, so that creation, naming and assignment fit in one expression.
template <class W> W *NommeTC(W *w, const char *nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}

// The buttons' levels, in their order on the page.
constexpr int kNiveauxBoutonsTC[TFrmBulletinTroncCommun::kBoutonsResultat] = {
    kNiveauNonAcquis, kNiveauEnCours, kNiveauAcquis, kNiveauDepasse};

// A picture of the button's own: a disc in its colour darkened, with the
// sign of its level.
QPixmap ImageBoutonTC(TEtatEvaluation etat, const QString &signe)
{
    // The disc is 40 pixels wide and sits 4 pixels in from each edge of the 48-pixel image (4 + 40
    // + 4). The sign is centred in the same square.
    QPixmap image(48, 48);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(TEvaluationButton::CouleurEtat(etat, true).darker(140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(4, 4, 40, 40);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), 16, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(4, 4, 40, 40), Qt::AlignCenter, signe);
    return image;
}

// The limit travels with the memo as a dynamic property, read by the textChanged handler set up in
// ConstruitPageBulletin. A value of 0, or no property at all, means no limit.
void LimiteMemoTC(QPlainTextEdit *memo, int limite)
{
    memo->setProperty("limite", limite);
}

} // namespace

// Page 0 of NotebookPrincipal is the notice and page 1 the report card; NonDisponible and
// AfficheEleve select them by these numbers, so the order of the addWidget calls matters.
TFrmBulletinTroncCommun::TFrmBulletinTroncCommun(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinTroncCommun"));
    setWindowTitle(QStringLiteral("Tableau de bord"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    NotebookPrincipal = NommeTC(new QStackedWidget(this), "NotebookPrincipal");
    racine->addWidget(NotebookPrincipal);

    auto *nonDisponible = NommeTC(new QWidget, "NonDisponible");
    auto *l0 = new QVBoxLayout(nonDisponible);
    lblInfoComplement = NommeTC(new QLabel(nonDisponible), "lblInfoComplement");
    lblInfoComplement->setAlignment(Qt::AlignCenter);
    QFont grand = lblInfoComplement->font();
    grand.setPointSize(12);
    lblInfoComplement->setFont(grand);
    l0->addWidget(lblInfoComplement);
    NotebookPrincipal->addWidget(nonDisponible);

    auto *bulletin = NommeTC(new QWidget, "Bulletin");
    ConstruitPageBulletin(bulletin);
    NotebookPrincipal->addWidget(bulletin);

    // The memos and PanDetail are created by ConstruitPageBulletin, so the limits and the first
    // call of NonDisponible have to come after it.
    LimiteMemoTC(memSyntheseClasse, GlobalParams.COMTITU_EX ? 750 : 255);
    LimiteMemoTC(memVieScolaire, 255);
    NonDisponible(MotifBulletinTroncCommunIndisponible(nullptr));
}

TFrmBulletinTroncCommun::~TFrmBulletinTroncCommun() = default;

// Lays out the grid above PanOnglet on the left and the pupil's panel on the right. Only the left
// column stretches, so the width of PanDetail can be set freely by the other methods.
void TFrmBulletinTroncCommun::ConstruitPageBulletin(QWidget *page)
{
    auto *h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *gauche = new QVBoxLayout;
    gauche->setSpacing(0);
    h->addLayout(gauche, 1);

    ScrollBox1 = NommeTC(new QScrollArea(page), "ScrollBox1");
    ScrollBox1->setBackgroundRole(QPalette::Base);
    Evaluation = NommeTC(new TBulletinEvaluation, "Evaluation");
    Evaluation->SetLargeurMatiere(150);
    Evaluation->SetLargeurUnites(680);
    Evaluation->SetHauteurLigne(kHauteurLigneTroncCommun);
    Evaluation->SetCouleurGrille(QColor(140, 140, 140));
    Evaluation->SetBulleAutomatique(false);
    Evaluation->setFont(QFont(QStringLiteral("Arial"), 8));
    ScrollBox1->setWidget(Evaluation);
    gauche->addWidget(ScrollBox1, 1);
    // Click and selection change both lead to SelectionUnite, which reads the current selection
    // afresh, so being called twice for one click gives the same display.
    connect(Evaluation, &TBulletinEvaluation::ElementClick, this, &TFrmBulletinTroncCommun::SelectionUnite);
    connect(Evaluation, &TBulletinEvaluation::SelectionChange, this,
            &TFrmBulletinTroncCommun::SelectionUnite);

    PanOnglet = NommeTC(new QWidget(page), "PanOnglet");
    PanOnglet->setFixedHeight(206);
    auto *v = new QVBoxLayout(PanOnglet);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    RichEdit1 = NommeTC(new QTextEdit(PanOnglet), "RichEdit1");
    RichEdit1->setReadOnly(true);
    RichEdit1->setFixedHeight(26);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(RichEdit1);
    tabInfos = NommeTC(new TOutlookTabs(PanOnglet), "tabInfos");
    tabInfos->setFixedHeight(34);
    v->addWidget(tabInfos);
    NotebookBullletinInfo = NommeTC(new QStackedWidget(PanOnglet), "NotebookBullletinInfo");
    v->addWidget(NotebookBullletinInfo, 1);
    gauche->addWidget(PanOnglet);

    // The pages are added in the same order as the five captions given to tabInfos below. Moving
    // one without the other would put a caption above the wrong page.
    NotebookBullletinInfo->addWidget(ConstruitPageResultat());
    auto *attendus = NommeTC(new QWidget, "Attendus génériques");
    auto *la = new QVBoxLayout(attendus);
    memAttenduGenerique = NommeTC(new QPlainTextEdit(attendus), "memAttenduGenerique");
    memAttenduGenerique->setReadOnly(true);
    la->addWidget(memAttenduGenerique);
    NotebookBullletinInfo->addWidget(attendus);
    NotebookBullletinInfo->addWidget(ConstruitPagePeriode("Commentaire Titulaire", "tabPeriodeSynthese",
                                                          tabPeriodeSynthese, memSyntheseClasse,
                                                          "memSyntheseClasse"));
    NotebookBullletinInfo->addWidget(ConstruitPagePeriode(
        "Vie scolaire", "tabPeriodeVieScolaire", tabPeriodeVieScolaire, memVieScolaire, "memVieScolaire"));
    auto *communication = NommeTC(new QWidget, "Communication");
    auto *lc = new QVBoxLayout(communication);
    lc->addWidget(new QLabel(
        QStringLiteral("Communication de l'établissement à tous les élèves de 1re année :"), communication));
    memCommunication = NommeTC(new QPlainTextEdit(communication), "memCommunication");
    lc->addWidget(memCommunication, 1);
    NotebookBullletinInfo->addWidget(communication);
    tabInfos->SetTabs({QStringLiteral("Résultat"), QStringLiteral("Attendus"),
                       QStringLiteral("Synthèse conseil de classe"),
                       QStringLiteral("Vie scolaire et citoyenne"), QStringLiteral("Communication")});
    tabInfos->SetNotebook(NotebookBullletinInfo);
    tabInfos->SetActiveIndex(0);

    // The filter lets eventFilter store a memo's text when it loses the focus.
    for (QPlainTextEdit *memo : {memSyntheseClasse, memVieScolaire, memCommunication})
        memo->installEventFilter(this);
    for (QPlainTextEdit *memo : {memSyntheseClasse, memVieScolaire})
        connect(memo, &QPlainTextEdit::textChanged, this, [memo] {
            const int limite = memo->property("limite").toInt();
            // Cuts a text that has grown past the limit. With a limit of 255, a paste that brings
            // the text to 300 characters with the cursor at 300 leaves 255 characters and the
            // cursor at 255. setPlainText emits textChanged again, but the text is then exactly at
            // the limit and the nested call does nothing.
            if (limite > 0 && memo->toPlainText().size() > limite) {
                QTextCursor c = memo->textCursor();
                const int position = qMin(c.position(), limite);
                memo->setPlainText(memo->toPlainText().left(limite));
                // setPlainText resets the modified flag. Without setting it again, StockePeriode
                // would take the cut text for an untouched one and not store it.
                memo->document()->setModified(true);
                c = memo->textCursor();
                c.setPosition(position);
                memo->setTextCursor(c);
            }
        });

    // This button and the next are in no layout: PlaceBoutons positions them at the right end of
    // the tab bar.
    btnStretchPanel = NommeTC(new QToolButton(tabInfos), "btnStretchPanel");
    btnStretchPanel->setToolTip(QStringLiteral("Agrandir / Réduire le détail"));
    btnStretchPanel->setText(QStringLiteral("u"));
    btnStretchPanel->setFixedSize(18, 22);
    connect(btnStretchPanel, &QToolButton::clicked, this, &TFrmBulletinTroncCommun::btnStretchPanelClick);
    btnAdapterVue = NommeTC(new QToolButton(tabInfos), "btnAdapterVue");
    btnAdapterVue->setToolTip(QStringLiteral("Adapter la visualition à la taille de l'écran"));
    btnAdapterVue->setText(QStringLiteral("#"));
    btnAdapterVue->setCheckable(true);
    btnAdapterVue->setFixedSize(18, 22);
    // clicked is not emitted by setChecked, so AfficheEleve can restore the button's state without
    // coming back here; btnAdapterVueClick itself calls AfficheEleve.
    connect(btnAdapterVue, &QToolButton::clicked, this, &TFrmBulletinTroncCommun::btnAdapterVueClick);

    PanDetail = NommeTC(new QWidget(page), "PanDetail");
    // The panel stays folded away until AfficheEleve has a report card to show.
    PanDetail->setFixedWidth(0);
    auto *d = new QVBoxLayout(PanDetail);
    btnSizePanel = NommeTC(new QToolButton(PanDetail), "btnSizePanel");
    btnSizePanel->setText(QStringLiteral(">>"));
    connect(btnSizePanel, &QToolButton::clicked, this, &TFrmBulletinTroncCommun::btnSizePanelClick);
    d->addWidget(btnSizePanel, 0, Qt::AlignLeft);
    PanInfoEleve = NommeTC(new QWidget(PanDetail), "PanInfoEleve");
    auto *i = new QVBoxLayout(PanInfoEleve);
    ImagePhoto = NommeTC(new QLabel(PanInfoEleve), "ImagePhoto");
    ImagePhoto->setFixedSize(150, 200);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    i->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
    lblNomEleve = NommeTC(new QLabel(PanInfoEleve), "lblNomEleve");
    lblPrenom = NommeTC(new QLabel(PanInfoEleve), "lblPrenom");
    lblClasse = NommeTC(new QLabel(PanInfoEleve), "lblClasse");
    QFont gras = lblNomEleve->font();
    gras.setBold(true);
    gras.setPointSize(11);
    for (QLabel *l : {lblNomEleve, lblPrenom, lblClasse}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        i->addWidget(l);
    }
    lblNomEleve->setFont(gras);
    d->addWidget(PanInfoEleve);
    d->addStretch(1);
    h->addWidget(PanDetail);
}

// Builds the result page with fixed positions. One index b runs through the names, captions, signs
// and states here and through kNiveauxBoutonsTC, so a change of order must be made in all of them.
QWidget *TFrmBulletinTroncCommun::ConstruitPageResultat()
{
    auto *page = NommeTC(new QWidget, "Default");
    auto *titre = new QLabel(QStringLiteral("Résultat pour cette unité :"), page);
    titre->move(15, 12);
    static const char *const kNoms[kBoutonsResultat] = {"btnNonAcquis", "btnEnCours", "btnAcquis",
                                                        "btnDepasse"};
    static const char *const kCaptions[kBoutonsResultat] = {"Non acquis", "En cours", "Acquis", "Dépassé"};
    static const char *const kSignes[kBoutonsResultat] = {"−", "~", "✓", "+"};
    static constexpr TEtatEvaluation kEtats[kBoutonsResultat] = {eeOrange, eeJaune, eeVert, eeBleu};
    for (int b = 0; b < kBoutonsResultat; ++b) {
        auto *bouton = NommeTC(new TEvaluationButton(page), kNoms[b]);
        // The buttons are 80 wide with a step of 90, at x = 15, 105, 195 and 285; btnNote takes
        // the next step at 375.
        bouton->setGeometry(15 + 90 * b, 40, 80, 80);
        bouton->setText(QString::fromUtf8(kCaptions[b]));
        bouton->SetEtat(kEtats[b]);
        bouton->SetGroupIndex(1);
        bouton->SetAllowAllUp(true);
        bouton->SetPicture(ImageBoutonTC(kEtats[b], QString::fromUtf8(kSignes[b])));
        connect(bouton, &QAbstractButton::clicked, this, &TFrmBulletinTroncCommun::btnEvaluationClick);
        btnResultat[b] = bouton;
    }
    // With TC_NO_NOTE the grade button is not created, which is why SelectionUnite tests btnNote
    // before using it.
    if (!GlobalParams.TC_NO_NOTE) {
        btnNote = NommeTC(new TEvaluationButton(page), "btnNote");
        btnNote->setGeometry(375, 40, 80, 80);
        btnNote->SetEtat(eeBleu);
        btnNote->SetGroupIndex(0);
        btnNote->setFont(QFont(QStringLiteral("Arial"), 13, QFont::Bold));
        connect(btnNote, &QAbstractButton::clicked, this, &TFrmBulletinTroncCommun::btnEvaluationClick);
    }
    auto *lblRemarques = new QLabel(QStringLiteral("Commentaires du professeur :"), page);
    lblRemarques->move(475, 12);
    memRemarques = NommeTC(new QPlainTextEdit(page), "memRemarques");
    memRemarques->setReadOnly(true);
    memRemarques->setGeometry(475, 32, 360, 96);
    return page;
}

// Builds a page with a period selector above a memo, and hands both widgets back through the
// reference parameters. The two pages made this way share tabPeriodeChange, which tells them apart
// by the selector it receives.
QWidget *TFrmBulletinTroncCommun::ConstruitPagePeriode(const char *nomPage, const char *nomOnglets,
                                                       TOutlookTabs *&onglets, QPlainTextEdit *&memo,
                                                       const char *nomMemo)
{
    auto *page = NommeTC(new QWidget, nomPage);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 1, 4, 4);
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(10);
    ligne->addWidget(new QLabel(QStringLiteral("Période :"), page));
    onglets = NommeTC(new TOutlookTabs(page), nomOnglets);
    onglets->setFixedSize(140, 34);
    // Tab index and period number differ by one: caption 1 is index 0, and so on.
    onglets->SetTabs({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    onglets->SetInactiveColor(Qt::white);
    onglets->SetBottomLineColor(Qt::white);
    onglets->SetMinTabWidth(30);
    onglets->SetTextOffset(7);
    connect(onglets, &TOutlookTabs::OnChange, this, &TFrmBulletinTroncCommun::tabPeriodeChange);
    ligne->addWidget(onglets);
    ligne->addStretch(1);
    v->addLayout(ligne);
    memo = NommeTC(new QPlainTextEdit(page), nomMemo);
    // The text keeps clear of the frame.
    memo->document()->setDocumentMargin(8);
    v->addWidget(memo, 1);
    return page;
}

// Only keeps the pointer and refreshes nothing; the school takes effect at the next AfficheEleve.
void TFrmBulletinTroncCommun::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Shows why there is no report card to display and folds the pupil's panel, which would otherwise
// remain beside the notice.
void TFrmBulletinTroncCommun::NonDisponible(const QString &message)
{
    lblInfoComplement->setText(message);
    NotebookPrincipal->setCurrentIndex(0);
    PanDetail->setFixedWidth(0);
}

// Reloads the whole page for a pupil, who may be null. The grid is cleared before anything else
// because its cells hold raw pointers taken from the previous report card. Pending memo text is
// not saved here: a caller that changes pupil runs ValideMemos first.
void TFrmBulletinTroncCommun::AfficheEleve(TEleve *eleve)
{
    Evaluation->Clear();
    m_eleve = eleve;
    m_bulletin = nullptr;
    // An empty reason means the report card can be shown. The code below uses eleve without
    // testing it, and so relies on a reason being given for a null pupil.
    const QString motif = MotifBulletinTroncCommunIndisponible(eleve);
    if (!motif.isEmpty()) {
        NonDisponible(motif);
        return;
    }
    m_bulletin = eleve->GetBulletin();
    btnAdapterVue->setChecked(g_adapterVueTroncCommun);
    PanDetail->setFixedWidth(210);
    NotebookPrincipal->setCurrentIndex(1);
    ChargeUnites();
    AfficheResultatsUnites();
    AffichePeriode();
    AfficheIdentite();
    const QSignalBlocker bloque(memCommunication);
    memCommunication->setPlainText(m_ecole ? m_ecole->GetCommunicationEcole() : QString());
    memCommunication->document()->setModified(false);
    // The message belongs to the school and follows the write right of the Etablissement module.
    // The two comments follow that of Bulletins, and are also locked when the school is read-only.
    memCommunication->setReadOnly(!PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Etablissement}));
    const bool editable =
        !(m_ecole && m_ecole->LectureSeule) && PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    memSyntheseClasse->setReadOnly(!editable);
    memVieScolaire->setReadOnly(!editable);
}

// Fills the grid with one line per subject and one cell per unit. The cells keep plain pointers to
// the unit and to the pupil's result, which AfficheResultatsUnites and SelectionUnite cast back;
// they must be cleared before the report card is released.
void TFrmBulletinTroncCommun::ChargeUnites()
{
    Evaluation->Clear();
    if (!m_ecole || !m_bulletin)
        return;
    for (const TMatiereTroncCommun &matiere : ChargeUnitesTroncCommun(*m_ecole, *m_bulletin)) {
        TMatiereEvaluation *ligne = Evaluation->AjouteMatiere(matiere.Ligne->GetLibelleMatiere());
        ligne->Objet = matiere.Ligne;
        // A subject without units still gets a cell, so its line does not stay empty. That cell
        // has neither Unite nor Module set here, and the readers test for that.
        if (matiere.Unites.isEmpty()) {
            ligne->AjouteUnite(QString(), QStringLiteral("Aucune unité définie"));
            continue;
        }
        for (const TUniteTroncCommun &u : matiere.Unites) {
            TUniteEvaluation *cellule = ligne->AjouteUnite(u.Unite->CodeUnite, u.Unite->LibelleUnite);
            cellule->Unite = u.Unite;
            cellule->Module = u.Module;
        }
    }
}

void TFrmBulletinTroncCommun::AfficheResultatsUnites()
{
    // Each cell reads the result it is linked to (by unit number), so that a
    // pupil's results of units that are not numbered from 1 land on theirs.
    for (int l = 0; l < Evaluation->RowCount(); ++l) {
        TMatiereEvaluation *ligne = Evaluation->Ligne(l);
        for (int u = 0; u < ligne->Count(); ++u) {
            TUniteEvaluation *cellule = ligne->Unite(u);
            const auto *module = static_cast<const TBulletinEleveMatiereModule *>(cellule->Module);
            // A cell without a linked result gets state 0. For the others, TRONC_ABCD is passed
            // along with the stored value to obtain the level.
            cellule->SetEtat(module ? NiveauLettreTroncCommun(module->POURCENTAGE, GlobalParams.TRONC_ABCD)
                                    : 0);
        }
    }
    Evaluation->update();
}

// Loads both comments of PeriodeAffichee. The memos are emptied first, so each early return leaves
// them blank instead of showing the previous pupil's text. Their signals are blocked, which keeps
// the length handler from cutting a longer stored text merely because it is displayed.
void TFrmBulletinTroncCommun::AffichePeriode()
{
    const QSignalBlocker b1(memSyntheseClasse);
    const QSignalBlocker b2(memVieScolaire);
    memSyntheseClasse->clear();
    memVieScolaire->clear();
    // Only a text the user typed is stored: an emptied memo never blanks a
    // period.
    const auto fin = qScopeGuard([this] {
        // Runs on each way out of the method: text put here by the program must not pass for typed
        // text in StockePeriode.
        memSyntheseClasse->document()->setModified(false);
        memVieScolaire->document()->setModified(false);
    });
    if (!m_eleve || !m_bulletin)
        return;
    TBulletinElevePeriode *courante = m_bulletin->GetPeriodeCourante();
    if (!courante)
        return;
    // 0 means that no period has been chosen yet, so the current one is taken: period 2 selects
    // tab index 1. After that the choice is kept from pupil to pupil.
    if (PeriodeAffichee == 0) {
        PeriodeAffichee = courante->PERIODE_NUM;
        tabPeriodeSynthese->SetActiveIndex(PeriodeAffichee - 1);
        tabPeriodeVieScolaire->SetActiveIndex(PeriodeAffichee - 1);
    }
    const TBulletinElevePeriode *periode = m_bulletin->GetPeriodes()->FindPeriode(PeriodeAffichee);
    if (!periode)
        return;
    memSyntheseClasse->setPlainText(CommentairePeriodeTroncCommun(*periode, TCommentairePeriode::Synthese));
    memVieScolaire->setPlainText(CommentairePeriodeTroncCommun(*periode, TCommentairePeriode::VieScolaire));
}

// Needs a pupil: m_eleve is used untested, and AfficheEleve calls this only after the availability
// check.
void TFrmBulletinTroncCommun::AfficheIdentite()
{
    PanInfoEleve->show();
    lblNomEleve->setText(m_eleve->NOM.toUpper());
    lblPrenom->setText(m_eleve->PRENOM);
    lblClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : m_eleve->CLASSE_CODE);
    QImage photo;
    // The photo is fitted inside the 150 x 200 label without distortion: a 300 x 300 picture
    // becomes 150 x 150. Without a photo the label is cleared, so that the previous pupil's does
    // not remain.
    if (m_eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        ImagePhoto->clear();
}

// Mirrors the selected cell in the tabs. Everything is blanked first, so that no selection, a
// placeholder cell or a unit without result leaves no trace of the unit shown before.
void TFrmBulletinTroncCommun::SelectionUnite()
{
    memAttenduGenerique->clear();
    memRemarques->clear();
    for (TEvaluationButton *b : btnResultat)
        b->setChecked(false);
    if (btnNote)
        btnNote->setText(QString());
    RichEdit1->clear();
    const TMatiereEvaluation *ligne = Evaluation->LigneSelectionnee();
    const TUniteEvaluation *cellule = Evaluation->UniteSelectionnee();
    if (!ligne || !cellule)
        return;
    // The labels are inserted into HTML, so they are escaped to keep characters such as < and & as
    // text. Passing the three to one arg call also keeps a %2 inside a label from being replaced
    // in turn.
    RichEdit1->setHtml(
        QStringLiteral(
            "<span style=\"white-space:pre; color:#0046a0; font-weight:bold\">Unité sélectionnée :  "
            "%1</span><span style=\"white-space:pre; color:#000000\"> &gt; %2 : %3</span>")
            .arg(ligne->Caption().toHtmlEscaped(), cellule->Code().toHtmlEscaped(),
                 cellule->Libelle().toHtmlEscaped()));
    if (const auto *unite = static_cast<const TGrilleEvaluation *>(cellule->Unite))
        memAttenduGenerique->setPlainText(unite->AttenduGenerique);
    const auto *module = static_cast<const TBulletinEleveMatiereModule *>(cellule->Module);
    if (!module)
        return;
    memRemarques->setPlainText(module->REMARQUES);
    if (btnNote && !module->COTE_CHIFFRE.trimmed().isEmpty())
        btnNote->setText(module->COTE_CHIFFRE.trimmed() + QStringLiteral(" / 20"));
    // The level is computed as in AfficheResultatsUnites, so the pressed button agrees with the
    // state of the cell. A level that is none of the four leaves all the buttons up.
    const int niveau = NiveauLettreTroncCommun(module->POURCENTAGE, GlobalParams.TRONC_ABCD);
    for (int b = 0; b < kBoutonsResultat; ++b)
        if (kNiveauxBoutonsTC[b] == niveau)
            btnResultat[b]->SetDown(true);
}

void TFrmBulletinTroncCommun::btnEvaluationClick()
{
    ShowInfo(QStringLiteral("Les résultats sont à encoder sur Lumeval."));
    // Nothing changes here: the buttons show the stored result again.
    SelectionUnite();
}

// Serves both period selectors and keeps them on the same period, whichever one was used.
void TFrmBulletinTroncCommun::tabPeriodeChange(TOutlookTabs *onglets, int index)
{
    // Must come before PeriodeAffichee changes: a comment typed for period 1 would otherwise be
    // stored under the newly chosen period.
    ValideMemos();
    TOutlookTabs *autre = onglets == tabPeriodeSynthese ? tabPeriodeVieScolaire : tabPeriodeSynthese;
    autre->SetActiveIndex(index);
    PeriodeAffichee = index + 1;
    AffichePeriode();
}

// Stores one memo into the displayed period if the user changed it. A read-only or unmodified
// memo, or a missing pupil, report card or period, ends the call without writing.
void TFrmBulletinTroncCommun::StockePeriode(QPlainTextEdit *memo, TCommentairePeriode champ)
{
    if (memo->isReadOnly() || !memo->document()->isModified() || !m_eleve || !m_bulletin ||
        PeriodeAffichee <= 0)
        return;
    const TBulletinElevePeriode *periode = m_bulletin->GetPeriodes()->FindPeriode(PeriodeAffichee);
    if (!periode)
        return;
    const QString stocke = CommentairePeriodeTroncCommun(*periode, champ);
    const QSignalBlocker bloque(memo);
    // From here on the flag is cleared whatever the outcome, stored, identical, refused or failed,
    // so the next loss of focus does not try the same text again.
    const auto fin = qScopeGuard([memo] { memo->document()->setModified(false); });
    if (memo->toPlainText() == stocke)
        return;
    // The right is checked only once the text really differs from the stored one, so leaving an
    // unchanged memo does not trigger the check. On refusal the stored text comes back.
    if (!CheckDroitModification(m_ecole, m_eleve, CurrentUser.NomUtilisateur)) {
        memo->setPlainText(stocke);
        return;
    }
    try {
        EnregistreCommentairePeriodeTroncCommun(*m_bulletin, PeriodeAffichee, champ, memo->toPlainText());
    } catch (const Exception &e) {
        // After a failed write the memo returns to the stored text, so the screen does not show a
        // comment that was not saved.
        memo->setPlainText(stocke);
        ShowError(e.Message());
    }
}

void TFrmBulletinTroncCommun::memSyntheseClasseExit()
{
    StockePeriode(memSyntheseClasse, TCommentairePeriode::Synthese);
}

void TFrmBulletinTroncCommun::memVieScolaireExit()
{
    StockePeriode(memVieScolaire, TCommentairePeriode::VieScolaire);
}

// Same principle as StockePeriode, but the text belongs to the school: neither a pupil nor a
// period is needed, and the memo's read-only state stands for the right to write.
void TFrmBulletinTroncCommun::memCommunicationExit()
{
    if (!m_ecole || memCommunication->isReadOnly() || !memCommunication->document()->isModified())
        return;
    const QString stocke = m_ecole->GetCommunicationEcole();
    const QSignalBlocker bloque(memCommunication);
    // The flag has been read just above and is cleared before the comparison and the write, so
    // each exit below leaves the memo unmodified.
    memCommunication->document()->setModified(false);
    if (memCommunication->toPlainText() == stocke)
        return;
    try {
        m_ecole->SetCommunicationEcole(memCommunication->toPlainText());
    } catch (const Exception &e) {
        memCommunication->setPlainText(stocke);
        memCommunication->document()->setModified(false);
        ShowError(e.Message());
    }
}

// Called before the pupil, the period or the window goes away. Each of the three methods returns
// at once for an untouched memo, so extra calls cost little.
void TFrmBulletinTroncCommun::ValideMemos()
{
    memSyntheseClasseExit();
    memVieScolaireExit();
    memCommunicationExit();
}

// Switches the lower panel between 206 and 74 pixels. The heading (26) and the tab bar (34) take
// 60 of them, leaving the pages 146 or 14.
void TFrmBulletinTroncCommun::btnStretchPanelClick()
{
    if (PanOnglet->height() > 74) {
        PanOnglet->setFixedHeight(74);
        btnStretchPanel->setText(QStringLiteral("t"));
    } else {
        PanOnglet->setFixedHeight(206);
        btnStretchPanel->setText(QStringLiteral("u"));
    }
    AdapteLignes();
}

void TFrmBulletinTroncCommun::btnAdapterVueClick()
{
    // The choice must reach the shared flag before AfficheEleve runs, since that method sets the
    // button from the flag and would otherwise undo the click.
    g_adapterVueTroncCommun = btnAdapterVue->isChecked();
    AdapteLignes();
    AfficheEleve(m_eleve);
}

// The caption serves as the state: with ">>" a click folds the panel to 30 pixels, enough to keep
// the button within reach; otherwise a click widens it to 182.
void TFrmBulletinTroncCommun::btnSizePanelClick()
{
    if (btnSizePanel->text() != QLatin1String(">>")) {
        PanDetail->setFixedWidth(182);
        btnSizePanel->setText(QStringLiteral(">>"));
    } else {
        PanDetail->setFixedWidth(30);
        btnSizePanel->setText(QStringLiteral("<<"));
    }
}

// Shares the visible height among the rows when fitting is on: 600 pixels for 14 rows give 42
// each, the remainder being dropped. The row count is tested to avoid dividing by zero, and qMax
// keeps at least 1 pixel when there are more rows than pixels. It depends on the rows loaded, so
// it is called after AfficheEleve.
void TFrmBulletinTroncCommun::AdapteLignes()
{
    if (btnAdapterVue->isChecked() && Evaluation->RowCount() > 0)
        Evaluation->SetHauteurLigne(qMax(1, ScrollBox1->viewport()->height() / Evaluation->RowCount()));
    else
        Evaluation->SetHauteurLigne(kHauteurLigneTroncCommun);
}

// Sets the buttons from the right edge of the tab bar: at a width of 800 they stand at 780 and
// 760, 2 pixels apart as each is 18 wide. It must be repeated whenever the width changes.
void TFrmBulletinTroncCommun::PlaceBoutons()
{
    btnStretchPanel->move(tabInfos->width() - 20, 5);
    btnAdapterVue->move(tabInfos->width() - 40, 5);
    btnStretchPanel->raise();
    btnAdapterVue->raise();
}

void TFrmBulletinTroncCommun::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AdapteLignes();
    PlaceBoutons();
}

// Stores the text of the memo being left. The event is not consumed: it goes on to the base class,
// so the memo still handles its own loss of focus.
bool TFrmBulletinTroncCommun::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == memSyntheseClasse)
            memSyntheseClasseExit();
        else if (watched == memVieScolaire)
            memVieScolaireExit();
        else if (watched == memCommunication)
            memCommunicationExit();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmBulletinTroncCommun::closeEvent(QCloseEvent *event)
{
    // A text being typed is kept as if its memo were left.
    ValideMemos();
    event->accept();
}

// Receives the application's window messages. Types outside the known range go to the base class,
// as the cast to TWindowMessage below would not be valid for them. Print messages are taken next
// by RouteImpression, and the rest go through the switch.
void TFrmBulletinTroncCommun::customEvent(QEvent *event)
{
    const int type = event->type();
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QWidget::customEvent(event);
    if (RouteImpression(
            event, [this] { DemandeImpression(); },
            [this](const TPrintChoiceMessage &choix) { ImpressionChoisie(choix); }))
        return;
    auto *m = static_cast<TWindowMessage *>(event);
    switch (type) {
    case MSG_ELEVE_SELECTIONNE:
        // Selecting the same pupil again is ignored, which spares a reload; a null selection is
        // handled each time. ValideMemos comes before AfficheEleve because the latter replaces
        // m_eleve and m_bulletin, under which the text has to be stored.
        if (TEleve *eleve = m->WParamAs<TEleve>(); eleve != m_eleve || !eleve) {
            ValideMemos();
            AfficheEleve(eleve);
            PlaceBoutons();
            AdapteLignes();
        }
        break;
    case MSG_BULLETINS_MODIFIES:
        // The grid's cells and m_bulletin point into the pupil's report cards, so both are dropped
        // before ReleaseBulletins. AfficheEleve then asks the pupil for the report card again.
        if (m_eleve) {
            Evaluation->Clear();
            m_bulletin = nullptr;
            m_eleve->ReleaseBulletins();
        }
        AfficheEleve(m_eleve);
        PlaceBoutons();
        AdapteLignes();
        break;
    default:
        break;
    }
}

// Does not print: it sends an offer stating which choices apply, with the displayed pupil
// preselected or 0 without one. The user's choice comes back through customEvent to
// ImpressionChoisie.
void TFrmBulletinTroncCommun::DemandeImpression()
{
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

// Turns the choice into a list of pupils and prints it. If the selection cannot be loaded, the
// error is shown and nothing is printed.
void TFrmBulletinTroncCommun::ImpressionChoisie(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    TEleveLines lignes;
    try {
        m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    QList<TEleve *> eleves;
    for (const auto &ligne : lignes)
        eleves << ligne.second;
    ImprimeSelection(eleves);
}

void TFrmBulletinTroncCommun::ImprimeSelection(const QList<TEleve *> &eleves)
{
    if (!m_ecole)
        return;
    try {
        ImprimeSelectionTroncCommun(*m_ecole, eleves, m_eleve, kRepportApercu);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Adds the command that docks this window. The module number is the position of "Bulletins" in
// ModulesDroits, so it follows the order of that list.
void RegisterBulletinTroncCommunCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    command.ObjectName = QStringLiteral("btnTableauDeBord");
    command.Caption = QStringLiteral("Tableau de bord");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinTroncCommun(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmBulletinTroncCommun *>(main.DockedForm());
        if (!form)
            return;
        // The school is set before ReplaySelection, because ChargeUnites leaves the grid empty
        // without one.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(command));
}

// The name must stay identical to the ObjectName given at registration, as it is what identifies
// the command.
void UnregisterBulletinTroncCommunCommand()
{
    UnregisterModuleCommand(QStringLiteral("btnTableauDeBord"));
}
