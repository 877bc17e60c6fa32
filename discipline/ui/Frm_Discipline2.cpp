/*
 * Shows one pupil's discipline register as a tree of facts and edits the fact and sanction behind
 * the selected row. Window messages choose the pupil, the register is turned into rows holding raw
 * addresses of its facts, and the current row fills the tabs. m_chargement mutes change signals
 * while code fills widgets; the "new" and "modified" flags tell DemandeSauvegarde whether to ask
 * before the user moves on. Typed changes go through Enregistre, which writes the register,
 * rebuilds the tree and tells the other windows. Rows must never be read after their register is
 * released or reread, so the tree is emptied or rebuilt around those moments.
 */
#include "discipline/ui/Frm_Discipline2.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "discipline/Class_Discipline.h"
#include "discipline/RapportsDiscipline.h"
#include "discipline/ui/TitreFenetre.h"
#include "discipline/ui/Wiz_RapportDiscipline.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Column 0 of a fact's row keeps the address of its TFaitDiscipline as a quintptr under this role.
// The row does not own the fact, and a "repport" row has no value here.
constexpr int kRoleFait = Qt::UserRole;
// Index of the picture shown on the row, kept beside the icon because a QIcon cannot be turned
// back into its index.
constexpr int kRoleImage = Qt::UserRole + 1;

// A null date gives an empty cell instead of a false day; 5 March 2024 gives "05/03/2024".
QString JourCourt(TDateTime d)
{
    return d.IsZero() ? QString() : d.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// The call order is the order on screen, since each button is appended to the layout. The parent
// widget owns the button, and an empty bulle leaves it without a tooltip.
QToolButton *BoutonBarre(QWidget *parent, QHBoxLayout *barre, const char *nom, const QString &texte,
                         const QString &bulle)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barre->addWidget(b);
    return b;
}

// The limit is applied after each change, on the whole text and not on what was just typed: with a
// maximum of 10000, pasting 50 characters in front of 9980 gives 10030, and the last 30 characters
// of the memo are cut.
QPlainTextEdit *MemoLimite(QWidget *parent, const char *nom, int maximum)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(nom));
    // The column holds at most that many characters: the rest is refused as typed.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, maximum] {
        const QString t = m->toPlainText();
        if (t.size() > maximum) {
            // setPlainText would raise textChanged again and re-enter this lambda. The other
            // listeners lose nothing, as the change that led here still reaches them.
            const QSignalBlocker b(m);
            m->setPlainText(t.left(maximum));
            // setPlainText puts the cursor back at the start, which would send the user's next key
            // to the top of the text.
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

} // namespace

// Builds the three tabs first and connects the signals afterwards, so that filling the widgets
// here triggers no handler. No pupil, school or list is loaded at this point: FormShow does that,
// and it needs SetEcole to have been called before it.
TFrmDiscipline2::TFrmDiscipline2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDiscipline2"));
    setWindowTitle(QStringLiteral("Registre de discipline"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = AjouteTitreFenetre(this, racine, QStringLiteral("Registre de Discipline"));

    PanToolBar = new QWidget(this);
    PanToolBar->setObjectName(QStringLiteral("PanToolBar"));
    auto *barre = new QHBoxLayout(PanToolBar);
    barre->setContentsMargins(0, 0, 0, 0);
    btnRegrouper = BoutonBarre(PanToolBar, barre, "btnRegrouper", QStringLiteral("Regrouper"), QString());
    btnAssistant = BoutonBarre(PanToolBar, barre, "btnAssistant", QStringLiteral("Assistant"),
                               QStringLiteral("Assistant de rédaction de rapport de comportement"));
    btnAjoutFait = BoutonBarre(PanToolBar, barre, "btnAjoutFait", QStringLiteral("Nouveau fait"),
                               QStringLiteral("Ajout d'un fait"));
    btnDeleteFait = BoutonBarre(PanToolBar, barre, "btnDeleteFait", QStringLiteral("Supprimer le fait"),
                                QStringLiteral("Supression d'un fait"));
    btnDeleteSanc = BoutonBarre(PanToolBar, barre, "btnDeleteSanc", QStringLiteral("Supprimer la sanction"),
                                QStringLiteral("Supression d'une Sanction"));
    btnAjoutSanc = BoutonBarre(PanToolBar, barre, "btnAjoutSanc", QStringLiteral("Nouvelle sanction"),
                               QStringLiteral("Ajout d'une Sanction"));
    btnAgravSanc = BoutonBarre(PanToolBar, barre, "btnAgravSanc", QStringLiteral("Aggravation"),
                               QStringLiteral("Aggravation d'une Sanction"));
    btnRepport = BoutonBarre(PanToolBar, barre, "btnRepport", QStringLiteral("Report"),
                             QStringLiteral("Report d'une Sanction"));
    btnSave = BoutonBarre(PanToolBar, barre, "btnSave", QStringLiteral("Valider"), QString());
    btnSelectionFait = BoutonBarre(PanToolBar, barre, "btnSelectionFait", QStringLiteral("Sélection"),
                                   QStringLiteral("Sélection de faits"));
    btnSelectionFait->setCheckable(true);
    barre->addStretch();
    racine->addWidget(PanToolBar);
    // Shown in grouping mode only; SetGroupingMode swaps it with the ordinary buttons.
    btnRegrouper->hide();

    PgDiscipline = new QTabWidget(this);
    PgDiscipline->setObjectName(QStringLiteral("PgDiscipline"));
    racine->addWidget(PgDiscipline, 1);

    // Register tab.
    TabResume = new QWidget;
    TabResume->setObjectName(QStringLiteral("TabResume"));
    auto *lr = new QVBoxLayout(TabResume);
    LstRegistre = new QTreeWidget(TabResume);
    LstRegistre->setObjectName(QStringLiteral("LstRegistre"));
    LstRegistre->setHeaderLabels({QStringLiteral("Date des faits"), QStringLiteral("Résumé des faits"),
                                  QStringLiteral("Sanction"), QStringLiteral("Date Sanction"),
                                  QStringLiteral("Date Courrier")});
    LstRegistre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstRegistre->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstRegistre->setContextMenuPolicy(Qt::CustomContextMenu);
    lr->addWidget(LstRegistre);
    popRegistre = new QMenu(this);
    popRegistre->setObjectName(QStringLiteral("popRegistre"));
    QAction *aRegroupe =
        popRegistre->addAction(QStringLiteral("Regrouper les faits cochés dans le fait sélectionné"));
    aRegroupe->setObjectName(QStringLiteral("mnuRegrouper"));
    QAction *aEnleve =
        popRegistre->addAction(QStringLiteral("Enlever le fait sélectionné du fait récapitulatif"));
    aEnleve->setObjectName(QStringLiteral("mnuEnleverGroupe"));
    connect(aRegroupe, &QAction::triggered, this, &TFrmDiscipline2::RegroupeFaitsCoches);
    connect(aEnleve, &QAction::triggered, this, &TFrmDiscipline2::EnleveDuGroupe);
    // The menu opens at the mouse, so the point is mapped from the viewport, the widget whose
    // coordinates an item view uses for this signal.
    connect(LstRegistre, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popRegistre->popup(LstRegistre->viewport()->mapToGlobal(p)); });
    PgDiscipline->addTab(TabResume, QStringLiteral("Registre Disciplinaire"));

    // Fact tab.
    TabFaits = new QWidget;
    TabFaits->setObjectName(QStringLiteral("TabFaits"));
    auto *lf = new QVBoxLayout(TabFaits);
    auto *general = new QGroupBox(QStringLiteral("Général"), TabFaits);
    auto *fg = new QFormLayout(general);
    dtDateFait = new QDateEdit(general);
    dtDateFait->setObjectName(QStringLiteral("dtDateFait"));
    dtDateFait->setCalendarPopup(true);
    dtDateFait->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtHeureFait = new QTimeEdit(general);
    dtHeureFait->setObjectName(QStringLiteral("dtHeureFait"));
    dtHeureFait->setDisplayFormat(QStringLiteral("H:mm"));
    cmbProfs = new QComboBox(general);
    cmbProfs->setObjectName(QStringLiteral("cmbProfs"));
    cmbProfs->setEditable(true);
    // A name typed by hand stays in the edit line and is saved with the fact, but does not join
    // the list of teachers.
    cmbProfs->setInsertPolicy(QComboBox::NoInsert);
    LieAColonne(cmbProfs, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("NOM_PROFESSEUR"));
    edLocal = new QLineEdit(general);
    edLocal->setObjectName(QStringLiteral("edLocal"));
    LieAColonne(edLocal, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("LOCAL"));
    cmbDocDisc = new QComboBox(general);
    cmbDocDisc->setObjectName(QStringLiteral("cmbDocDisc"));
    cmbDocDisc->setEditable(true);
    cmbDocDisc->setInsertPolicy(QComboBox::NoInsert);
    LieAColonne(cmbDocDisc, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("DOCUMENT"));
    edDocNum = new QLineEdit(general);
    edDocNum->setObjectName(QStringLiteral("edDocNum"));
    edDocNum->setReadOnly(true);
    btnMoins = new QPushButton(QStringLiteral("<"), general);
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setToolTip(QStringLiteral("Fait précédent"));
    btnPlus = new QPushButton(QStringLiteral(">"), general);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setToolTip(QStringLiteral("Fait suivant"));
    auto *ligneDate = new QHBoxLayout;
    ligneDate->addWidget(dtDateFait);
    ligneDate->addWidget(new QLabel(QStringLiteral("Heure:"), general));
    ligneDate->addWidget(dtHeureFait);
    ligneDate->addStretch();
    ligneDate->addWidget(btnMoins);
    ligneDate->addWidget(btnPlus);
    fg->addRow(QStringLiteral("Date:"), ligneDate);
    fg->addRow(QStringLiteral("Intervenant:"), cmbProfs);
    fg->addRow(QStringLiteral("Local:"), edLocal);
    auto *ligneDoc = new QHBoxLayout;
    ligneDoc->addWidget(cmbDocDisc, 1);
    ligneDoc->addWidget(new QLabel(QStringLiteral("N° Doc.:"), general));
    ligneDoc->addWidget(edDocNum);
    fg->addRow(QStringLiteral("Document:"), ligneDoc);
    lf->addWidget(general);

    auto *resume = new QGroupBox(QStringLiteral("Résumé"), TabFaits);
    auto *lres = new QVBoxLayout(resume);
    Memo1 = MemoLimite(resume, "Memo1", 10000);
    Memo1->setMaximumHeight(80);
    lres->addWidget(Memo1);
    lf->addWidget(resume);

    auto *bas = new QGroupBox(TabFaits);
    auto *lbas = new QVBoxLayout(bas);
    auto *choix = new QHBoxLayout;
    btDetails = new QPushButton(QStringLiteral("Détails"), bas);
    btDetails->setObjectName(QStringLiteral("btDetails"));
    btAudition = new QPushButton(QStringLiteral("Auditions"), bas);
    btAudition->setObjectName(QStringLiteral("btAudition"));
    btDivers = new QPushButton(QStringLiteral("Divers"), bas);
    btDivers->setObjectName(QStringLiteral("btDivers"));
    for (QPushButton *b : {btDetails, btAudition, btDivers}) {
        b->setFlat(true);
        choix->addWidget(b);
    }
    choix->addStretch();
    lbas->addLayout(choix);
    auto *pile = new QStackedWidget(bas);
    // ChoisitDetail finds this stack by its object name, so the two strings must stay equal. The
    // pages are added in the order 0 details, 1 auditions, 2 "Divers", the numbers passed by the
    // three buttons.
    pile->setObjectName(QStringLiteral("pileDetails"));
    Memo2 = MemoLimite(pile, "Memo2", 10000);
    pile->addWidget(Memo2);
    panAuditions = new QWidget(pile);
    panAuditions->setObjectName(QStringLiteral("panAuditions"));
    auto *la = new QFormLayout(panAuditions);
    memoAuditionPersonnel = new QPlainTextEdit(panAuditions);
    memoAuditionPersonnel->setObjectName(QStringLiteral("memoAuditionPersonnel"));
    edTemoins = new QLineEdit(panAuditions);
    edTemoins->setObjectName(QStringLiteral("edTemoins"));
    LieAColonne(edTemoins, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("TEMOINS"));
    memoAuditionEleve = new QPlainTextEdit(panAuditions);
    memoAuditionEleve->setObjectName(QStringLiteral("memoAuditionEleve"));
    la->addRow(QStringLiteral("Audition du membre du personnel :"), memoAuditionPersonnel);
    la->addRow(QStringLiteral("Témoins:"), edTemoins);
    la->addRow(QStringLiteral("Audition de l'élève :"), memoAuditionEleve);
    pile->addWidget(panAuditions);
    panDivers = new QWidget(pile);
    panDivers->setObjectName(QStringLiteral("panDivers"));
    auto *ld = new QFormLayout(panDivers);
    edCours = new QLineEdit(panDivers);
    edCours->setObjectName(QStringLiteral("edCours"));
    LieAColonne(edCours, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("COURS"));
    edNbAnnexes = new QLineEdit(panDivers);
    edNbAnnexes->setObjectName(QStringLiteral("edNbAnnexes"));
    // Digits and the point only, as typed; the save says what is not a whole number.
    edNbAnnexes->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edNbAnnexes));
    memAnnexes = new QPlainTextEdit(panDivers);
    memAnnexes->setObjectName(QStringLiteral("memAnnexes"));
    cbRepete = new QCheckBox(QStringLiteral("Fait répété"), panDivers);
    cbRepete->setObjectName(QStringLiteral("cbRepete"));
    cbUrgent = new QCheckBox(QStringLiteral("Fait urgent"), panDivers);
    cbUrgent->setObjectName(QStringLiteral("cbUrgent"));
    ld->addRow(QStringLiteral("Cours:"), edCours);
    ld->addRow(QStringLiteral("Nb annexes:"), edNbAnnexes);
    ld->addRow(QStringLiteral("Annexes:"), memAnnexes);
    ld->addRow(cbRepete);
    ld->addRow(cbUrgent);
    pile->addWidget(panDivers);
    lbas->addWidget(pile);
    lf->addWidget(bas, 1);
    PgDiscipline->addTab(TabFaits, QStringLiteral("Détail des Faits"));

    // TabSanction is not created in this constructor, so this call has to come before the tab is
    // added.
    ConstruitOngletSanction();
    PgDiscipline->addTab(TabSanction, QStringLiteral("Détail de la Sanction"));

    // Wiring.
    connect(btnAjoutFait, &QToolButton::clicked, this, &TFrmDiscipline2::AjoutFait);
    connect(btnAssistant, &QToolButton::clicked, this, &TFrmDiscipline2::OuvreAssistant);
    connect(btnAjoutSanc, &QToolButton::clicked, this, &TFrmDiscipline2::AjoutSanction);
    connect(btnDeleteSanc, &QToolButton::clicked, this, &TFrmDiscipline2::SupprimeSanction);
    connect(btnAgravSanc, &QToolButton::clicked, this, &TFrmDiscipline2::AggraveSanctionCourante);
    connect(btnRepport, &QToolButton::clicked, this, &TFrmDiscipline2::ReporteSanctionCourante);
    connect(btnSave, &QToolButton::clicked, this, &TFrmDiscipline2::Valider);
    connect(btnDeleteFait, &QToolButton::clicked, this, &TFrmDiscipline2::SupprimeFait);
    connect(btnSelectionFait, &QToolButton::clicked, this, &TFrmDiscipline2::btnSelectionFaitClick);
    connect(btnRegrouper, &QToolButton::clicked, this, &TFrmDiscipline2::btnRegrouperClick);
    connect(btnPlus, &QPushButton::clicked, this, [this] { SelectionneVoisin(true); });
    connect(btnMoins, &QPushButton::clicked, this, [this] { SelectionneVoisin(false); });
    connect(btDetails, &QPushButton::clicked, this, [this] { ChoisitDetail(0); });
    connect(btAudition, &QPushButton::clicked, this, [this] { ChoisitDetail(1); });
    connect(btDivers, &QPushButton::clicked, this, [this] { ChoisitDetail(2); });
    // Rebuilding the tree moves the current row several times. Those moves are muted by
    // m_chargement, and the code that rebuilds calls AfficheFait itself once the tree is complete.
    connect(LstRegistre, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_chargement)
            return;
        AfficheFait();
        MajBoutonsNavigation();
    });
    // The fact tab can be hidden, and a hidden tab must not be made current by a double click.
    connect(LstRegistre, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) {
        if (n && PgDiscipline->isTabVisible(PgDiscipline->indexOf(TabFaits)))
            PgDiscipline->setCurrentWidget(TabFaits);
    });
    // The signal comes after the switch, so the page being left has to be remembered in
    // m_ongletActif. DemandeSauvegarde relies on it still naming the old page: a modified fact is
    // asked about only while m_ongletActif is TabFaits.
    connect(PgDiscipline, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *quitte = m_ongletActif;
        if (m_chargement) {
            m_ongletActif = PgDiscipline->widget(index);
            return;
        }
        // The question is put before the visibility tests because a save can rebuild the register
        // and hide the page being left. If that page is gone, the user stays on the new one even
        // though the save was refused.
        if (quitte && quitte != PgDiscipline->widget(index) && !DemandeSauvegarde() &&
            PgDiscipline->indexOf(quitte) >= 0 && PgDiscipline->isTabVisible(PgDiscipline->indexOf(quitte))) {
            // Going back raises currentChanged again; without the flag the same question would be
            // asked a second time.
            m_chargement = true;
            PgDiscipline->setCurrentWidget(quitte);
            m_ongletActif = quitte;
            m_chargement = false;
            return;
        }
        // Updated once the question is settled, then the fields are read again from the fact, so
        // that typing the user chose not to save disappears from the screen.
        m_ongletActif = PgDiscipline->widget(index);
        AfficheFait();
    });
    connect(cbUrgent, &QCheckBox::toggled, this, [this](bool on) {
        QPalette p = cbUrgent->palette();
        // The unticked colour comes from the form's own palette, so the box returns to the theme's
        // colour rather than to a fixed black.
        p.setColor(QPalette::WindowText, on ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        cbUrgent->setPalette(p);
        QFont f = cbUrgent->font();
        f.setBold(on);
        cbUrgent->setFont(f);
    });
    for (auto [memo, colonne] : std::initializer_list<std::pair<QPlainTextEdit *, const char *>>{
             {Memo1, "RESUMES"},
             {Memo2, "DETAILS"},
             {memoAuditionPersonnel, "TEMOIGNAGE_PERSONNEL"},
             {memoAuditionEleve, "TEMOIGNAGE_ELEVE"},
             {memAnnexes, "ANNEXE"}})
        LieAColonne(memo, QStringLiteral("FAIT_DISCIPLINE"), QLatin1String(colonne));
    connect(edNbAnnexes, &QLineEdit::textChanged, this, &TFrmDiscipline2::MajAnnexes);
    // Kept apart from m_modifie: a change of document alone makes EnregistreFait ask for a new
    // document number, which a change in another field must not do.
    connect(cmbDocDisc, &QComboBox::editTextChanged, this, [this] {
        if (!m_chargement)
            m_docModifie = true;
    });
    // Changing the date or time marks the summary modified.
    for (QPlainTextEdit *m : {Memo1, Memo2, memoAuditionPersonnel, memoAuditionEleve, memAnnexes})
        connect(m, &QPlainTextEdit::textChanged, this, &TFrmDiscipline2::MarqueModifie);
    // textEdited is raised by the user's typing and not by setText, unlike the textChanged used
    // for the memos. Filling these fields from code therefore leaves m_modifie alone even without
    // m_chargement.
    for (QLineEdit *e : {edLocal, edCours, edNbAnnexes, edTemoins})
        connect(e, &QLineEdit::textEdited, this, &TFrmDiscipline2::MarqueModifie);
    connect(cmbDocDisc, &QComboBox::editTextChanged, this, &TFrmDiscipline2::MarqueModifie);
    connect(cmbProfs, &QComboBox::editTextChanged, this, &TFrmDiscipline2::MarqueModifie);
    connect(dtDateFait, &QDateEdit::dateChanged, this, &TFrmDiscipline2::MarqueModifie);
    connect(dtHeureFait, &QTimeEdit::timeChanged, this, &TFrmDiscipline2::MarqueModifie);
    connect(cbRepete, &QCheckBox::toggled, this, &TFrmDiscipline2::MarqueModifie);
    connect(cbUrgent, &QCheckBox::toggled, this, &TFrmDiscipline2::MarqueModifie);

    // Registered last, when the widgets used by the message handlers exist. The destructor takes
    // the form off the list first, for the same reason in reverse.
    RegisterMessageReceiver(this);
    ChoisitDetail(0);
    MajBoutons(nullptr);
}

TFrmDiscipline2::~TFrmDiscipline2()
{
    UnregisterMessageReceiver(this);
    // The tree points into the registers: emptied before they may go.
    m_chargement = true;
    // Clearing changes the current row; with m_chargement set just before, AfficheFait is not run
    // on a form being destroyed.
    LstRegistre->clear();
    // The objects in this list belong to the form and go with it.
    qDeleteAll(m_horairesCrees);
}

// Stores the school without reloading anything. FormShow reads it to fill the teachers, so it has
// to be set first.
void TFrmDiscipline2::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Prepares the form without showing a fact. When embedded, the form does not release a pupil's
// register on a change of pupil and does not ask to validate facts; fait is then the target of a
// grouped save that is not a new fact. m_justeOuvert makes the first successful MontreFait come
// back to the register tab.
void TFrmDiscipline2::OpenOnFact(const QString &userCode, bool embedded, TFaitDiscipline *fait)
{
    m_userCode = userCode;
    m_embarque = embedded;
    m_faitDonne = fait;
    m_justeOuvert = true;
    PgDiscipline->setCurrentWidget(TabResume);
}

void TFrmDiscipline2::OuvreAssistant()
{
    if (!m_eleve) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return;
    }
    // The assistant works on the same pupil's register, so typing still pending here is settled
    // first; a refused save cancels the opening.
    if (!DemandeSauvegarde())
        return;
    if (OuvreAssistantRapport(this, m_ecole, 0, m_eleve, m_userCode)) {
        // With no fact held, the rebuilt tree starts on its first row instead of looking for the
        // former one.
        m_fait = nullptr;
        RefreshRegistre();
    }
}

// Grouping leaves the bar with btnRegrouper in place of the ordinary buttons; leaving it hides the
// whole bar. The sanction buttons are not touched in either case. btnRegrouperClick later brings
// btnSave back, since the grouped fact has to be saved.
void TFrmDiscipline2::SetGroupingMode(bool on)
{
    const QList<QToolButton *> autres = {btnAjoutFait, btnDeleteFait, btnSave, btnSelectionFait, btnAssistant};
    if (on) {
        for (QToolButton *b : autres)
            b->hide();
        btnRegrouper->show();
        PanToolBar->show();
    } else {
        for (QToolButton *b : autres)
            b->show();
        btnRegrouper->hide();
        PanToolBar->hide();
    }
}

// Brings the form back to "no pupil chosen" and reloads its lists. It runs at docking and again on
// a change of year, and it also recreates the document and sanction type lists that closeEvent
// releases.
void TFrmDiscipline2::FormShow()
{
    m_eleve = nullptr;
    m_fait = nullptr;
    m_docs = std::make_unique<TDocDisciplineListe>();
    m_types = std::make_unique<TTypeSanction>();
    // clear, addItems and setCurrentIndex raise editTextChanged on the editable boxes; without the
    // flag a freshly opened form would count as modified.
    m_chargement = true;
    cmbProfs->clear();
    if (m_ecole) {
        TProfesseurs *profs = m_ecole->GetProfesseurs();
        for (int i = 0; i < profs->Count(); ++i) {
            TProfesseur *p = profs->GetItem(i);
            // Teachers marked OBSOLETE are not offered. The Id goes with the name as item data,
            // and AfficheFait uses it to find a teacher known by ProfID alone.
            if (!p->OBSOLETE)
                cmbProfs->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM, p->Id);
        }
    }
    cmbProfs->setCurrentIndex(-1);
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabFaits), false);
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabSanction), false);
    PgDiscipline->setCurrentWidget(TabResume);
    // Set by hand because the currentChanged handler is not called when the register tab is
    // already the current one.
    m_ongletActif = TabResume;
    QStringList docs;
    m_docs->GetLibelles(docs);
    cmbDocDisc->clear();
    cmbDocDisc->addItems(docs);
    cmbDocDisc->setCurrentIndex(-1);
    cmbTypeSanction->clear();
    cmbTypeSanction->addItems(m_types->TabTypeSanction);
    m_chargement = false;
    MajBoutons(nullptr);
    MajAnnexes();
}

// ---------------------------------------------------------------- messages

void TFrmDiscipline2::customEvent(QEvent *event)
{
    // Other custom events go to the base class. Past this test the event type selects the message,
    // and its meaning decides how WParam and LParam are read.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        SelectionneEleve(m->WParamAs<TEleve>());
        break;
    // Choosing a class means no pupil is chosen any more, so the form empties itself.
    case MSG_CLASSE_SELECTIONNEE:
        SelectionneEleve(nullptr);
        break;
    case MSG_ANNEE_CHANGEE:
        // The year shown before is gone with its pupils and their registers:
        // nothing of it is saved or released, only forgotten.
        m_nouveauFait = false;
        m_modifie = false;
        AbandonneSanction();
        m_eleve = nullptr;
        m_fait = nullptr;
        m_faitDonne = nullptr;
        // The Word models were the old year's.
        m_modelesWord.clear();
        m_modelesLus = false;
        // The school is taken from the main window before FormShow, which would otherwise fill the
        // teachers from the old year.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        VideArbre();
        FormShow();
        break;
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
            ImprimeChoix(*choix);
        break;
    // Here WParam and LParam carry two ids, the pupil's and the fact's, and no address.
    case MSG_MONTRER_FAIT:
        MontreFait(int(m->WParam), int(m->LParam));
        break;
    default:
        break;
    }
}

// A save that is refused keeps the window open with the typing in place. Otherwise the order
// matters: the tree and the held pointers are dropped first, because the release of the registers
// takes away the facts they point to.
void TFrmDiscipline2::closeEvent(QCloseEvent *event)
{
    if (!DemandeSauvegarde()) {
        event->ignore();
        return;
    }
    VideArbre();
    m_eleve = nullptr;
    m_fait = nullptr;
    m_types.reset();
    m_docs.reset();
    if (m_ecole)
        m_ecole->ReleaseRegistresDiscipline();
    event->accept();
}

void TFrmDiscipline2::SelectionneEleve(TEleve *eleve)
{
    // The same pupil announced again changes nothing, which keeps the current row and any typing
    // in progress. A null pupil goes on, to empty the form.
    if (eleve && eleve == m_eleve)
        return;
    DemandeSauvegarde();
    // The main window has moved on: a refused typing cannot be kept.
    AbandonneSanction();
    // The old register is released once its typing has been settled. An embedded form leaves it
    // loaded, since the facts may be in use by whoever opened it.
    if (m_eleve && !m_embarque)
        m_eleve->ReleaseRegistreDiscipline();
    if (!eleve) {
        // No node may point into the released register: the pupil and the
        // fact are forgotten, and a later selection of the pupil reloads it.
        VideArbre();
        m_eleve = nullptr;
        m_fait = nullptr;
        m_nouveauFait = false;
        m_modifie = false;
        // Hiding tabs can change the current one, and the tab handler would then ask to save for a
        // pupil who is no longer there.
        m_chargement = true;
        PgDiscipline->setCurrentWidget(TabResume);
        m_ongletActif = TabResume;
        PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabFaits), false);
        PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabSanction), false);
        m_chargement = false;
        MajBoutons(nullptr);
        return;
    }
    m_eleve = eleve;
    // Must be forgotten before RefreshRegistre: ConstruitArbre reads m_fait->Id, and the fact
    // belonged to the register just released.
    m_fait = nullptr;
    m_nouveauFait = false;
    RefreshRegistre();
    // setChecked does not raise clicked, so the handler is called by hand to rebuild the tree
    // without check boxes.
    btnSelectionFait->setChecked(false);
    btnSelectionFaitClick();
    const TEcole *annee = eleve->Ecole ? eleve->Ecole : m_ecole;
    // The pupil's own year is preferred to the form's. A past or read-only year disables the bar,
    // and DemandeSauvegarde then stops asking, since BarreActive reports false.
    PanToolBar->setEnabled(!(annee && (annee->LectureSeule || annee->AnneePassee)));
}

// Selects the pupil first because the fact's row exists only once that pupil's tree is built. An
// unknown pupil id leaves the current pupil in place, and an unknown fact id leaves the row chosen
// by the rebuild.
void TFrmDiscipline2::MontreFait(int eleveId, int faitId)
{
    if (!m_ecole)
        return;
    if (TEleve *e = m_ecole->GetEleveById(eleveId))
        SelectionneEleve(e);
    QTreeWidgetItem *n = NoeudDuFait(faitId);
    if (n)
        LstRegistre->setCurrentItem(n);
    // Only the first fact found after OpenOnFact brings the register tab forward; later calls
    // leave the user on the tab in use.
    if (m_justeOuvert && n) {
        PgDiscipline->setCurrentWidget(TabResume);
        m_justeOuvert = false;
    }
}

// ---------------------------------------------------------------- the tree

TFaitDiscipline *TFrmDiscipline2::FaitDuNoeud(const QTreeWidgetItem *node)
{
    // A null node and a "repport" row both give null: a missing value converts to 0. Callers have
    // to test the result.
    return node ? reinterpret_cast<TFaitDiscipline *>(node->data(0, kRoleFait).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *TFrmDiscipline2::NoeudDuFait(int faitId) const
{
    // Walks the whole tree, children included, and matches by Id rather than by address, so it
    // still finds the fact when the register holds another object for it.
    for (QTreeWidgetItemIterator it(LstRegistre); *it; ++it)
        if (TFaitDiscipline *f = FaitDuNoeud(*it); f && f->Id == faitId)
            return *it;
    return nullptr;
}

void TFrmDiscipline2::VideArbre()
{
    // The former value is put back rather than false, so that the call can be nested inside a
    // longer loading phase without ending it early.
    const bool avant = m_chargement;
    m_chargement = true;
    LstRegistre->clear();
    m_chargement = avant;
}

// A null parent makes a top-level row. ConstruitArbre counts on this: a fact whose parent is not
// found in the tree is still shown, at the top level, instead of being lost.
void TFrmDiscipline2::AjouteNoeud(QTreeWidgetItem *parent, TFaitDiscipline *fait)
{
    auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(LstRegistre);
    n->setText(0, JourCourt(fait->DateFait));
    n->setData(0, kRoleFait, QVariant::fromValue(reinterpret_cast<quintptr>(fait)));
    // The cell shows a single line. "\r\n" is replaced first; done last, each Windows line end
    // would already have become two spaces.
    n->setText(1, fait->GetTexteParent()
                      .replace(QLatin1String("\r\n"), QLatin1String(" "))
                      .replace(QLatin1Char('\n'), QLatin1Char(' '))
                      .replace(QLatin1Char('\r'), QLatin1Char(' ')));
    // This picture stands both for a fact without a sanction and for one whose sanction is done. A
    // sanction still to be done gets another, with its own picture for an aggravation.
    int image = ImagesPartagees::kPeriodeFermee;
    if (TSanction *s = fait->GetSanction()) {
        n->setText(2, QStringLiteral("  ") + s->Libelle);
        n->setText(3, JourCourt(s->GetDateSanction()));
        n->setText(4, JourCourt(s->DateCourrier));
        if (!s->GetIsRealise())
            image = fait->GetIsAgravation() ? ImagesPartagees::kAggravation : 7;
    }
    n->setData(0, kRoleImage, image);
    n->setIcon(0, img16().value(image));
    // Each postponement becomes a bold blue row under its fact. These rows carry no fact address,
    // so FaitDuNoeud returns null for them and AfficheFait keeps the fact already held.
    if (fait->GetSanction() && fait->GetIsSanctionReporte()) {
        for (int j = 0; j < fait->GetTotalRepport(); ++j) {
            TSanction *s = fait->GetSanctionSuivante(j);
            if (!s)
                continue;
            auto *r = new QTreeWidgetItem(n);
            r->setText(0, QStringLiteral("repport"));
            r->setText(2, s->Libelle);
            r->setText(3, JourCourt(s->GetDateSanction()));
            r->setText(4, JourCourt(s->DateCourrier));
            QFont f = r->font(0);
            f.setBold(true);
            for (int c = 0; c < 5; ++c) {
                r->setForeground(c, QColor(Qt::blue));
                r->setFont(c, f);
            }
        }
    }
}

// Rebuilds the rows from the register and returns the selected one, or null when the pupil has no
// facts. It does not fill the tabs: RefreshRegistre does that from the result. All former
// QTreeWidgetItem pointers are dead after this call.
QTreeWidgetItem *TFrmDiscipline2::ConstruitArbre()
{
    const bool avant = m_chargement;
    m_chargement = true;
    LstRegistre->clear();
    if (m_eleve) {
        TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
        // Two passes, because a child may come before its parent in the register. With fact 4
        // attached to fact 9 and listed first, a single pass would look for row 9 before it
        // exists.
        for (int i = 0; i < reg->Count(); ++i)
            if (reg->GetItem(i)->FaitParentID == 0)
                AjouteNoeud(nullptr, reg->GetItem(i));
        for (int i = 0; i < reg->Count(); ++i) {
            TFaitDiscipline *f = reg->GetItem(i);
            if (f->FaitParentID != 0)
                AjouteNoeud(NoeudDuFait(f->FaitParentID), f);
        }
        // Forgets a fact that has left the register. The test reads m_fait->Id, so callers whose
        // facts were freed must set m_fait to null beforehand. A pending new fact skips the test,
        // as m_fait then still names the fact shown before it.
        if (m_fait && !m_nouveauFait && !reg->FindFaitById(m_fait->Id))
            m_fait = nullptr;
    }
    LstRegistre->expandAll();
    QTreeWidgetItem *choisi = m_fait ? NoeudDuFait(m_fait->Id) : nullptr;
    // Without a held fact the first row is chosen; on an empty tree this is null and no row
    // becomes current.
    if (!choisi)
        choisi = LstRegistre->topLevelItem(0);
    LstRegistre->setCurrentItem(choisi);
    // The day, the check box and the picture must stay readable.
    LstRegistre->resizeColumnToContents(0);
    // Sized to its content but never under 80 pixels.
    LstRegistre->setColumnWidth(0, qMax(80, LstRegistre->columnWidth(0)));
    LstRegistre->setColumnWidth(1, 300);
    LstRegistre->setColumnWidth(2, 160);
    for (int c : {3, 4})
        LstRegistre->setColumnWidth(c, 80);
    m_chargement = avant;
    return choisi;
}

// Rebuilds the tree and then the tabs from the selected row. With no row at all it returns to the
// register tab and hides the others, except the fact tab while a first fact is being typed.
void TFrmDiscipline2::RefreshRegistre()
{
    if (ConstruitArbre()) {
        AfficheFait();
    } else {
        m_fait = nullptr;
        m_chargement = true;
        PgDiscipline->setCurrentWidget(TabResume);
        m_ongletActif = TabResume;
        PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabFaits), m_nouveauFait);
        PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabSanction), false);
        m_chargement = false;
    }
    MajBoutons(m_fait);
    MajBoutonsNavigation();
}

// A null fact means either nothing selected or a new fact not yet saved; in both cases there is
// nothing to delete or to sanction. The last three buttons also need an existing sanction to act
// on.
void TFrmDiscipline2::MajBoutons(TFaitDiscipline *fait)
{
    btnAjoutFait->setEnabled(true);
    btnDeleteFait->setEnabled(fait != nullptr);
    btnAjoutSanc->setEnabled(fait != nullptr);
    const bool sanction = fait && fait->GetSanction();
    btnDeleteSanc->setEnabled(sanction);
    btnRepport->setEnabled(sanction);
    btnAgravSanc->setEnabled(sanction);
}

void TFrmDiscipline2::MajBoutonsNavigation()
{
    QTreeWidgetItem *n = LstRegistre->currentItem();
    // itemAbove and itemBelow follow the rows as displayed, so the buttons step through grouped
    // facts and postponement rows as well, and are disabled at both ends.
    btnMoins->setEnabled(n && LstRegistre->itemAbove(n));
    btnPlus->setEnabled(n && LstRegistre->itemBelow(n));
}

void TFrmDiscipline2::SelectionneVoisin(bool suivant)
{
    if (!DemandeSauvegarde())
        return;
    // Read after the question, not before: a save rebuilds the tree, and a row taken earlier would
    // be a dead pointer.
    QTreeWidgetItem *n = LstRegistre->currentItem();
    if (!n)
        return;
    QTreeWidgetItem *v = suivant ? LstRegistre->itemBelow(n) : LstRegistre->itemAbove(n);
    if (v)
        LstRegistre->setCurrentItem(v);
    MajBoutonsNavigation();
}

// Copies the held fact into the fact tab, then adjusts the sanction tab and the buttons. It
// replaces whatever is in the fields and clears m_modifie, so pending typing has to be settled by
// DemandeSauvegarde before it runs. While a new fact is being typed the fields are left alone.
void TFrmDiscipline2::AfficheFait()
{
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabFaits),
                                LstRegistre->topLevelItemCount() > 0 || m_nouveauFait);
    // The address is taken again from the row each time. A row without a fact leaves m_fait as it
    // is, and with no fact held there is nothing to display.
    if (TFaitDiscipline *f = FaitDuNoeud(LstRegistre->currentItem()))
        m_fait = f;
    if (!m_fait)
        return;
    if (!m_nouveauFait) {
        const bool avant = m_chargement;
        m_chargement = true;
        TFaitDiscipline *f = m_fait;
        dtDateFait->setDate(f->DateFait.ToDate());
        // A fact without a time is shown at 0:00.
        dtHeureFait->setTime(f->HeureFait.IsZero() ? QTime(0, 0) : f->HeureFait.ToTime());
        Memo1->setPlainText(f->GetResume());
        Memo2->setPlainText(f->GetDetail());
        edLocal->setText(f->Local);
        cmbDocDisc->setEditText(f->Document);
        edDocNum->setText(f->NumDocument);
        cmbProfs->setEditText(f->NomProfesseur);
        // The stored name has priority. An empty name with ProfID 12 is looked up by the id
        // attached to each item; a teacher not offered in the list leaves the box empty.
        if (f->ProfID > 0 && f->NomProfesseur.isEmpty()) {
            const int i = cmbProfs->findData(f->ProfID);
            if (i >= 0)
                cmbProfs->setCurrentIndex(i);
        }
        edNbAnnexes->setText(QString::number(f->NbAnnexes));
        memAnnexes->setPlainText(f->Annexe);
        edCours->setText(f->Cours);
        cbRepete->setChecked(f->TypeFait == 1);
        cbUrgent->setChecked(f->TypeRapport == 1);
        edTemoins->setText(f->Temoins);
        memoAuditionPersonnel->setPlainText(f->TemoignagePersonnel);
        memoAuditionEleve->setPlainText(f->TemoignageEleve);
        m_chargement = avant;
        // The filling itself marked nothing because of m_chargement; this clears marks left by
        // earlier typing, so that the fields now count as equal to the fact.
        m_modifie = false;
        m_docModifie = false;
        MajAnnexes();
    }
    const int iSanction = PgDiscipline->indexOf(TabSanction);
    const bool sanction = !m_nouveauFait && m_fait->GetSanction() != nullptr;
    // The sanction tab is left before it is hidden. Otherwise QTabWidget would choose another page
    // itself and the tab handler would ask to save in the middle of the display.
    if (!sanction && PgDiscipline->currentWidget() == TabSanction) {
        const bool avant = m_chargement;
        m_chargement = true;
        PgDiscipline->setCurrentWidget(TabFaits);
        m_ongletActif = TabFaits;
        m_chargement = avant;
    }
    PgDiscipline->setTabVisible(iSanction, sanction);
    // Without a sanction the grid is emptied: its rows must not outlive the register.
    AfficheSanction();
    MajBoutons(m_nouveauFait ? nullptr : m_fait);
}

// ---------------------------------------------------------------- fact tab

void TFrmDiscipline2::ChoisitDetail(int page)
{
    // Switches the lower part of the fact tab: 0 details, 1 auditions, 2 "Divers". The buttons are
    // listed in the same order as the pages, so a new page needs its place in both. The chosen
    // button is bold, underlined and in the highlight colour.
    auto *pile = findChild<QStackedWidget *>(QStringLiteral("pileDetails"));
    pile->setCurrentIndex(page);
    const QList<QPushButton *> boutons = {btDetails, btAudition, btDivers};
    for (int i = 0; i < boutons.size(); ++i) {
        QFont f = boutons[i]->font();
        f.setBold(i == page);
        f.setUnderline(i == page);
        boutons[i]->setFont(f);
        QPalette p = boutons[i]->palette();
        p.setColor(QPalette::ButtonText,
                   i == page ? palette().color(QPalette::Highlight) : QColor(0, 128, 128));
        boutons[i]->setPalette(p);
    }
    // The cursor goes to the field most used on the page, which is not always its first one.
    if (page == 0)
        Memo2->setFocus();
    else if (page == 1)
        memoAuditionEleve->setFocus();
    else
        edNbAnnexes->setFocus();
}

void TFrmDiscipline2::MajAnnexes()
{
    bool ok = false;
    // "2" opens the list of annexes; "0", an empty field and "1.5" close it, as toInt fails on the
    // last two. Text already in the list is kept while it is disabled.
    const int n = edNbAnnexes->text().trimmed().toInt(&ok);
    memAnnexes->setEnabled(ok && n != 0);
}

// Slot shared by the fields of the fact tab. It counts a change only outside loading, which is why
// code filling those fields sets m_chargement around it.
void TFrmDiscipline2::MarqueModifie()
{
    if (!m_chargement)
        m_modifie = true;
}

// Empties the fields of the auditions and "Divers" pages for a new fact. It does not set
// m_chargement itself: the caller does, or the fact would be marked as modified.
void TFrmDiscipline2::ViderChampsDivers()
{
    edNbAnnexes->setText(QStringLiteral("0"));
    memAnnexes->clear();
    edCours->clear();
    cbRepete->setChecked(false);
    cbUrgent->setChecked(false);
    edTemoins->clear();
    memoAuditionPersonnel->clear();
    memoAuditionEleve->clear();
}

bool TFrmDiscipline2::BarreActive() const
{
    return PanToolBar->isEnabled();
}

// Returns the ticked rows in display order. The flag is tested as well, so only rows that
// btnSelectionFaitClick made checkable can count.
QList<QTreeWidgetItem *> TFrmDiscipline2::NoeudsCoches() const
{
    QList<QTreeWidgetItem *> coches;
    for (QTreeWidgetItemIterator it(LstRegistre); *it; ++it)
        if (((*it)->flags() & Qt::ItemIsUserCheckable) && (*it)->checkState(0) == Qt::Checked)
            coches.append(*it);
    return coches;
}

// Returns true when the caller may move on: nothing to save, saved, or abandoned at the user's
// choice. False means the typing was refused and is still on screen, so the caller must stay where
// it is.
bool TFrmDiscipline2::DemandeSauvegarde()
{
    // On a disabled bar nothing could be saved, so the user is not asked.
    if (!BarreActive() || !m_eleve)
        return true;
    // A pending new fact counts wherever the user is; changes to an existing fact count only when
    // the fact tab is the one being left.
    const bool fait = m_nouveauFait || (m_ongletActif == TabFaits && m_modifie);
    // A typing left without a sanction to give it to is nothing to save.
    if (m_sanctionModifiee && !m_nouvelleSanction && !(m_fait && m_fait->GetSanction()))
        AbandonneSanction();
    // The sanction's typing is asked about wherever the user went since: a
    // new fact started over it must not drop it unasked.
    const bool sanction = m_nouvelleSanction || m_sanctionModifiee;
    if (!fait && !sanction)
        return true;
    // One question covers both: with a new fact and a modified sanction pending, the wording
    // speaks of the fact and the answer applies to the two.
    if (AskConfirmation(
            fait
                ? QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à ce fait ?")
                : QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à cette sanction ?"))) {
        // Enregistre returns nothing, so the outcome is read from the flags. A complete save
        // clears them, and so does a refusal for lack of rights, where the typing is dropped; a
        // failed check leaves them set.
        Enregistre(fait, sanction);
        // A refused typing is still there: the user stays to correct it.
        return !(m_nouveauFait || (fait && m_modifie) || m_nouvelleSanction || m_sanctionModifiee);
    }
    // A "no" clears the flags while the fields keep the typed text until the next AfficheFait.
    m_nouveauFait = false;
    m_modifie = false;
    AbandonneSanction();
    return true;
}

// Prepares an empty fact tab without creating a fact: EnregistreFait makes the object when
// m_nouveauFait is set, so giving up leaves nothing in the register. m_fait keeps the fact shown
// before, which a pending sanction still needs.
void TFrmDiscipline2::AjoutFait()
{
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    if (!m_eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return;
    }
    m_chargement = true;
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabFaits), true);
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabSanction), false);
    PgDiscipline->setCurrentWidget(TabFaits);
    m_ongletActif = TabFaits;
    MajBoutons(nullptr);
    Memo1->clear();
    Memo2->clear();
    edLocal->clear();
    cmbDocDisc->setCurrentIndex(-1);
    cmbDocDisc->setEditText(QString());
    edDocNum->clear();
    cmbProfs->setCurrentIndex(-1);
    cmbProfs->setEditText(QString());
    ViderChampsDivers();
    // Read once, so that the day and the time belong to the same instant even around midnight.
    const TDateTime maintenant = Clock::Now();
    dtDateFait->setDate(maintenant.ToDate());
    dtHeureFait->setTime(maintenant.ToTime());
    m_chargement = false;
    MajAnnexes();
    dtDateFait->setFocus();
    // Set after the fields are emptied. From here AfficheFait no longer overwrites the fact tab
    // and DemandeSauvegarde asks before leaving.
    m_nouveauFait = true;
    m_modifie = false;
    m_docModifie = false;
    // With rows ticked, the new fact is meant to sum them up: the details are prepared from them,
    // and the save attaches them to it.
    if (!NoeudsCoches().isEmpty())
        AfficheFaitsMultiples();
}

// Writes one block per ticked fact into the details, from the bottom row to the top one. A block
// opens with a line such as "lundi 04 mars 2024 : (name)", in French whatever the system language,
// then the details, or the summary when the details are blank.
void TFrmDiscipline2::AfficheFaitsMultiples()
{
    QStringList lignes = {QStringLiteral("Faits multiples:"), QString()};
    const QList<QTreeWidgetItem *> coches = NoeudsCoches();
    const QLocale fr(QLocale::French);
    for (qsizetype i = coches.size() - 1; i >= 0; --i) {
        TFaitDiscipline *f = FaitDuNoeud(coches[i]);
        if (!f)
            continue;
        lignes << fr.toString(f->DateFait.ToDate(), QStringLiteral("dddd dd MMMM yyyy")) +
                      QStringLiteral(" : (") + f->NomProfesseur + QLatin1Char(')');
        lignes << (f->GetDetail().trimmed().isEmpty() ? f->GetResume() : f->GetDetail());
        lignes << QString();
    }
    Memo2->setPlainText(lignes.join(QLatin1Char('\n')));
    Memo2->moveCursor(QTextCursor::Start);
}

// Writes the register and shows the reason when it is refused by an exception. On false the form
// has already been refreshed and m_fait is null, so callers must return without touching any fact
// they held.
bool TFrmDiscipline2::SauveRegistre(TRegistreDiscipline *registre)
{
    bool ok = false;
    QString message;
    try {
        ok = registre->Save();
    } catch (const Exception &e) {
        message = e.Message();
    }
    if (!ok) {
        // The register was read again: the facts held before are gone.
        m_fait = nullptr;
        m_nouveauFait = false;
        RefreshRegistre();
        if (!message.isEmpty())
            ShowWarning(message);
    }
    return ok;
}

// Called after a successful save and only acts when FAIT_LMV is on. A failed sending gives a
// warning and nothing more: the fact stays saved.
void TFrmDiscipline2::EnvoiePlateforme(TRegistreDiscipline *registre, TFaitDiscipline *fait)
{
    if (GlobalParams.FAIT_LMV && fait && !EnvoieValidationPlateforme(m_ecole, *registre, *fait))
        ShowWarning(MessageValidationNonEnvoyee());
}

// Saves what the active tab shows. From the register tab no fact or sanction is written, yet
// Enregistre still notifies the other windows and removes the check boxes.
void TFrmDiscipline2::Valider()
{
    if (m_ongletActif == TabFaits || PgDiscipline->currentWidget() == TabFaits)
        Enregistre(true, false);
    else if (m_ongletActif == TabSanction || PgDiscipline->currentWidget() == TabSanction)
        Enregistre(false, true);
    else
        Enregistre(false, false);
}

// Common path of the "Valider" button and of DemandeSauvegarde. Other windows are told only after
// a success; each failed step returns before the message.
void TFrmDiscipline2::Enregistre(bool fait, bool sanction)
{
    if (!m_eleve)
        return;
    // Without the right to modify, the typing is dropped and the stored values shown again. The
    // cleared flags also let DemandeSauvegarde answer true, or the user would be held on a fact
    // that cannot be saved.
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode)) {
        m_nouveauFait = false;
        m_modifie = false;
        AbandonneSanction();
        RefreshRegistre();
        return;
    }
    // When both are asked for, EnregistreFait handles the sanction too, so that they go into the
    // same write.
    if (fait) {
        if (!EnregistreFait(sanction))
            return;
    } else if (sanction) {
        if (!ValideSanction())
            return;
    }
    TWindowMessage m(MSG_FAITS_MODIFIES);
    SendToAllWindows(m);
    btnSelectionFait->setChecked(false);
    btnSelectionFaitClick();
}

// Checks the typing, fills the fact, writes it with its sanction if asked, then attaches the
// ticked facts in a second write. The checks come first because the facts are live objects of the
// register: a refusal halfway would leave them partly changed.
bool TFrmDiscipline2::EnregistreFait(bool avecSanction)
{
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    // Everything the user typed is checked before anything changes.
    const TDateTime jour = TDateTime::FromDate(dtDateFait->date());
    if (jour < DateOnly(reg->PremierJour()) || jour > DateOnly(reg->DernierJour())) {
        ShowWarning(EFaitDisciplineHorsDate().Message());
        return false;
    }
    // A scratch fact that receives the number of annexes, so that a wrong entry gives its message
    // without changing the real one.
    TFaitDiscipline essai;
    QString message;
    if (!essai.SetNombreAnnexes(edNbAnnexes->text(), message)) {
        ShowWarning(message);
        return false;
    }
    // The sanction belongs to the fact shown before a new one was started.
    TFaitDiscipline *faitSanction = avecSanction ? m_fait : nullptr;
    if (faitSanction && !SanctionSaisieValide())
        return false;

    TFaitDiscipline *fait = nullptr;
    std::unique_ptr<TFaitDiscipline> nouveau;
    // A pending new fact is always written as a new one: filling the
    // current fact with the cleared tab would overwrite it.
    if (m_nouveauFait) {
        nouveau = std::make_unique<TFaitDiscipline>();
        fait = nouveau.get();
    } else if (m_embarque && m_regroupement && !m_nouveauFait) {
        // A grouped save in an embedded form writes into the fact given to OpenOnFact, not into
        // the selected one. If none was given, the test below stops the save.
        fait = m_faitDonne;
    } else {
        fait = m_fait;
    }
    if (!fait)
        return false;
    const QString document = cmbDocDisc->currentText().trimmed();
    QString numero = edDocNum->text();
    // Three cases follow. No document: the number is erased. Document changed, or no number yet: a
    // new number is requested. Document unchanged with a number: that number is kept. The flag is
    // reset first so that an earlier request is not repeated.
    fait->NumeroADonner = false;
    if (document.isEmpty())
        numero.clear();
    else if (m_docModifie || numero.trimmed().isEmpty())
        fait->NumeroADonner = true; // drawn inside the save, once it can no longer be refused

    TDateTime valide = fait->ValidProvi;
    bool valideProfesseurs = false;
    // A fact that already has a validation date is never asked about again. The teachers' question
    // comes first, and the second one is put only if it gave no date and the fact has a CodeUser.
    // Both use the server's date rather than the computer's, and only the first leads to a sending
    // to the platform.
    if (!m_embarque && valide.IsZero()) {
        if (fait->ProfID > 0 &&
            AskConfirmation(
                QStringLiteral("Voulez-vous indiquer ce fait comme étant validé pour les professeurs ?"))) {
            valide = m_ecole->GetDateServeur();
            valideProfesseurs = true;
        }
        if (valide.IsZero() && !fait->CodeUser.isEmpty() &&
            AskConfirmation(QStringLiteral("Voulez-vous indiquer ce fait comme étant validé ?")))
            valide = m_ecole->GetDateServeur();
    }

    // From here the fact itself changes. The teacher's name is taken as typed, and ProfID is left
    // as it was.
    fait->DateFait = jour;
    fait->HeureFait = TDateTime::FromTime(dtHeureFait->time());
    fait->SetResume(Memo1->toPlainText());
    fait->SetDetail(Memo2->toPlainText());
    fait->Local = edLocal->text();
    fait->Document = cmbDocDisc->currentText();
    fait->NomProfesseur = cmbProfs->currentText();
    fait->NumDocument = numero;
    fait->NbAnnexes = essai.NbAnnexes;
    fait->Annexe = memAnnexes->toPlainText();
    fait->Cours = edCours->text();
    fait->Temoins = edTemoins->text();
    fait->ValidProvi = valide;
    fait->TemoignagePersonnel = memoAuditionPersonnel->toPlainText();
    fait->TemoignageEleve = memoAuditionEleve->toPlainText();
    fait->TypeFait = cbRepete->isChecked() ? 1 : 0;
    fait->TypeRapport = cbUrgent->isChecked() ? 1 : 0;

    QList<TFaitDiscipline *> groupes;
    // Collected before the save, since the refresh that follows rebuilds the tree and the ticks go
    // with it. The fact being saved is left out so that it cannot become its own parent.
    for (QTreeWidgetItem *n : NoeudsCoches())
        if (TFaitDiscipline *f = FaitDuNoeud(n); f && f != fait)
            groupes.append(f);

    // release hands the new fact over to the register, while fait still points to it for the steps
    // below. An existing fact goes through Add as well, as every changed fact does in this form
    // before Save.
    reg->Add(nouveau ? nouveau.release() : fait);
    TSanction *s = nullptr;
    if (faitSanction) {
        s = PoseSanction(faitSanction);
        if (!s)
            return false;
    }
    // Fact and sanction land together or not at all.
    if (!SauveRegistre(reg)) {
        AbandonneSanction();
        return false;
    }
    // A second write, because the children need the Id of the main fact and that fact must be
    // stored first. They take its validation date, or the server's date when it has none.
    if (!groupes.isEmpty()) {
        const TDateTime serveur = m_ecole->GetDateServeur();
        for (TFaitDiscipline *f : groupes) {
            f->FaitParentID = fait->Id;
            f->ValidProvi = fait->ValidProvi.IsZero() ? serveur : fait->ValidProvi;
            reg->Add(f);
        }
        if (fait->ValidProvi.IsZero()) {
            fait->CodeUser = m_userCode;
            reg->Add(fait);
        }
        if (!SauveRegistre(reg))
            return false;
    }
    // When the validated fact is also the one with the sanction, only the second call sends it, so
    // it goes out once.
    if (valideProfesseurs && fait != faitSanction)
        EnvoiePlateforme(reg, fait);
    if (faitSanction)
        EnvoiePlateforme(reg, faitSanction);
    // Compared with the exact label: a sanction renamed in the list would no longer be recognised
    // here.
    const bool exclusion = s && s->Libelle == QStringLiteral("Exclusion définitive");
    const int faitSanctionId = faitSanction ? faitSanction->Id : 0;
    // The flags are cleared before the refresh: with m_nouveauFait still set, AfficheFait would
    // leave the typed fields in place and keep the sanction tab hidden.
    m_fait = fait;
    m_nouveauFait = false;
    m_regroupement = false;
    m_nouvelleSanction = false;
    m_sanctionModifiee = false;
    RefreshRegistre();
    m_modifie = false;
    m_docModifie = false;
    // For a definitive exclusion, the result is that of EcritExclusion, so Enregistre tells the
    // other windows only if it succeeds.
    return !exclusion || EcritExclusion(reg->EleveID(), faitSanctionId);
}

void TFrmDiscipline2::SupprimeFait()
{
    if (!m_fait || !m_eleve)
        return;
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    if (!AskConfirmation(QStringLiteral("Désirez-vous supprimer ce fait ?")))
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    reg->Delete(m_fait);
    // The pointer is dropped right after the deletion, before the tree is rebuilt, because
    // ConstruitArbre would read its Id.
    m_fait = nullptr;
    m_nouveauFait = false;
    // On failure SauveRegistre has already refreshed the form.
    if (SauveRegistre(reg))
        RefreshRegistre();
}

// ---------------------------------------------------------------- grouping

void TFrmDiscipline2::btnSelectionFaitClick()
{
    // Grouping keeps the boxes even if the selection button is not pressed. Rebuilding the tree
    // loses the earlier ticks, so this is not to be called between the ticking and the reading of
    // NoeudsCoches.
    const bool coches = btnSelectionFait->isChecked() || m_regroupement;
    TRegistreDiscipline *reg = m_eleve ? m_eleve->GetRegistreDiscipline() : nullptr;
    // A node once given a box keeps drawing it: the boxes come on fresh nodes.
    ConstruitArbre();
    MajBoutonsNavigation();
    if (!coches)
        return;
    const bool avant = m_chargement;
    m_chargement = true;
    for (QTreeWidgetItemIterator it(LstRegistre); *it; ++it) {
        TFaitDiscipline *f = FaitDuNoeud(*it);
        // Only a fact that can become a child gets a box: not already attached to another, without
        // children of its own and without a sanction. Groups therefore stay one level deep.
        if (f && f->FaitParentID == 0 && !(reg && reg->IsFaitHaveEnfant(f)) && f->GetSanction() == nullptr) {
            (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
            (*it)->setCheckState(0, Qt::Unchecked);
        }
    }
    m_chargement = avant;
}

// Attaches the ticked facts to the highlighted one, without creating a new fact, unlike
// btnRegrouperClick.
void TFrmDiscipline2::RegroupeFaitsCoches()
{
    QTreeWidgetItem *choisi = LstRegistre->currentItem();
    if (!choisi) {
        ShowMessage(QStringLiteral("Veuillez mettre en surbrillance le fait principal"));
        return;
    }
    const QList<QTreeWidgetItem *> coches = NoeudsCoches();
    if (coches.isEmpty()) {
        ShowMessage(QStringLiteral("Veuillez cocher le(s) fait(s) à regrouper"));
        return;
    }
    // Null on a postponement row, which cannot be the head of a group.
    TFaitDiscipline *principal = FaitDuNoeud(choisi);
    if (!principal || !m_eleve)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous le regroupement des faits cochés (") +
                         QString::number(coches.size()) +
                         QStringLiteral(") avec le fait sélectionné en date du ") +
                         JourCourt(principal->DateFait) + QStringLiteral(" ?")))
        return;
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    TDateTime valide = principal->ValidProvi;
    // Children receive the main fact's validation date, or the server's if it has none; the main
    // fact's own date is not changed here.
    if (valide.IsZero())
        valide = m_ecole->GetDateServeur();
    for (QTreeWidgetItem *n : coches)
        if (TFaitDiscipline *f = FaitDuNoeud(n); f && f != principal) {
            f->FaitParentID = principal->Id;
            f->ValidProvi = valide;
            reg->Add(f);
        }
    // Held before the save so that the rebuilt tree comes back to the main fact.
    m_fait = principal;
    if (!SauveRegistre(reg))
        return;
    EnvoiePlateforme(reg, principal);
    RefreshRegistre();
    // Rebuilds once more so that, if the selection button is still pressed, the remaining facts
    // get their boxes back.
    btnSelectionFaitClick();
    TWindowMessage m(MSG_FAITS_MODIFIES);
    SendToAllWindows(m);
}

void TFrmDiscipline2::EnleveDuGroupe()
{
    QTreeWidgetItem *choisi = LstRegistre->currentItem();
    if (!choisi) {
        ShowMessage(QStringLiteral("Veuillez mettre en surbrillance le fait à enlever du groupe"));
        return;
    }
    TFaitDiscipline *f = FaitDuNoeud(choisi);
    if (!f || !m_eleve)
        return;
    if (!AskConfirmation(QStringLiteral(
            "Confirmez-vous la suppression du lien entre ce fait et le fait de regroupement ?")))
        return;
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    // 0 means "no parent", so the next rebuild puts the fact at the top level. Its validation date
    // is left as it is.
    f->FaitParentID = 0;
    reg->Add(f);
    m_fait = f;
    if (!SauveRegistre(reg))
        return;
    EnvoiePlateforme(reg, f);
    RefreshRegistre();
    TWindowMessage m(MSG_FAITS_MODIFIES);
    SendToAllWindows(m);
}

// Starts a new fact that sums up the ticked ones. At least two are required here, whereas the
// context menu accepts one, since it adds to a fact that exists.
void TFrmDiscipline2::btnRegrouperClick()
{
    if (NoeudsCoches().size() < 2) {
        ShowMessage(QStringLiteral("Veuillez cocher au moins 2 rapports"));
        return;
    }
    // Stays set until EnregistreFait succeeds, so that the boxes remain if the tree is rebuilt in
    // between.
    m_regroupement = true;
    // Grouping mode hides this button, and the new fact could not be saved without it.
    btnSave->show();
    btnSave->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(dtDateFait), static_cast<QWidget *>(dtHeureFait),
                       static_cast<QWidget *>(cmbProfs), static_cast<QWidget *>(cmbDocDisc)})
        w->setEnabled(true);
    AjoutFait();
}

// ---------------------------------------------------------------- command

namespace {

constexpr int kTagDiscipline = 0;

// Docks the form and starts it in the order it needs: opening mode, school, then FormShow, which
// loads the lists from that school. ReplaySelection comes last because FormShow forgets the pupil;
// earlier, its effect would be wiped.
void DockeRegistreDiscipline(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmDiscipline2(parent); }, kTagDiscipline))
        return;
    auto *form = qobject_cast<TFrmDiscipline2 *>(main.DockedForm());
    if (!form)
        return;
    form->OpenOnFact(main.CodeUtilisateur(), false, nullptr);
    form->SetEcole(main.Ecole());
    form->FormShow();
    form->show();
    main.ReplaySelection();
}

} // namespace

// Registers the button that opens this form. The module number is the position of "Discipline" in
// ModulesDroits, so that text must match the entry exactly; indexOf gives -1 when it is not found.
void InstallDiscipline2Command()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnDiscipline");
    c.Caption = QStringLiteral("Registre de discipline");
    c.Action = [](TFrmMain &main) { DockeRegistreDiscipline(main); };
    RegisterModuleCommand(std::move(c));
}
