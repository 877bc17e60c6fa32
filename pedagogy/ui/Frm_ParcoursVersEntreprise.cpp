/*
 * Shows one pupil's ratings, jury decision and synthesis charts as stacked pages, with a side
 * panel whose cards choose the page. A selection message brings the pupil, and SelectionneEleve
 * refills the pages from the ParcoursEntreprise functions. Edits are written when a cell is
 * committed, a radio is clicked or a memo loses the focus, without a save button. FormShow must
 * have filled the criterion grid first, because the rating grid takes its criteria from the
 * pointers stored there. The school and pupil pointers are shared by nearly every method and are
 * replaced when the school year changes.
 */
#include "pedagogy/ui/Frm_ParcoursVersEntreprise.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPVE.h"
#include "pedagogy/ThreadSynchro.h"
#include "pedagogy/ui/ActionCard.h"
#include "pedagogy/ui/Frm_ChoixIndicateurs.h"
#include "pedagogy/ui/ImpressionPVE.h"
#include "reportcard/ui/Frm_ChoixOptionPEQ.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAbstractAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Both grids use this role for an untyped pointer: a criterion in grdCritere, an indicator in
// grdEvaluation. Since void * carries no type, a reader must cast to the one that belongs to the
// grid.
constexpr int kRoleIndicateurPVE = Qt::UserRole;
constexpr int kLongueurMemoPVE = 255;
// Hidden column holding the year text of the indicator, from which the background of column 0 is
// chosen.
constexpr int kColonneAnneePVE = 4;

// Grid text colour of a rating, and the jury radio's colour when checked.
QColor CouleurResultatPVE(const QString &valeur)
{
    // An empty or unknown rating falls through to black.
    if (valeur == QLatin1String("1"))
        return QColor(255, 128, 0);
    if (valeur == QLatin1String("2"))
        return QColor(0, 168, 0);
    if (valeur == QLatin1String("3"))
        return QColor(104, 148, 251);
    return QColor(Qt::black);
}

QColor CouleurRadioPVE(int tag)
{
    // The tag is the radio's rank, 1 to 3. The default grey is the same one ColoreRadios gives to
    // an unchecked radio.
    switch (tag) {
    case 1:
        return QColor(230, 130, 40);
    case 2:
        return QColor(0, 180, 80);
    case 3:
        return QColor(0, 128, 255);
    default:
        return QColor(77, 77, 77);
    }
}

QColor CouleurAnneePVE(const QString &annee)
{
    if (annee == QLatin1String("4"))
        return QColor(255, 203, 151);
    if (annee == QLatin1String("5"))
        return QColor(176, 255, 216);
    if (annee == QLatin1String("6"))
        return QColor(198, 226, 255);
    // "456" marks an indicator shared by the three years. Any other text ends in an invalid
    // colour, which the grid's callback tests for in order to leave the background alone.
    if (annee == QLatin1String("456"))
        return QColor(255, 128, 128);
    return QColor();
}

// Returns the pointer with its own type, so that a widget can be created, named and assigned in
// one expression.
template <class W> W *NommePVE(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The size is relative: `plus` points are added to the label's default font, so titles follow the
// application's font.
QLabel *TitrePVE(const QString &texte, QWidget *parent, int plus = 0)
{
    auto *l = new QLabel(texte, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + plus);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

QPlainTextEdit *MemoPVE(QWidget *parent, const char *nom)
{
    auto *m = NommePVE(new QPlainTextEdit(parent), nom);
    // Enforces the limit after the fact, for typing and pasting alike: of 300 pasted characters
    // the first 255 stay. Blocking the signals keeps setPlainText from calling this handler again,
    // and the cursor is put back at the end because setPlainText sends it to the start.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
        const QString t = m->toPlainText();
        if (t.size() > kLongueurMemoPVE) {
            const QSignalBlocker bloque(m);
            m->setPlainText(t.left(kLongueurMemoPVE));
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

// Indexed by criterion when the charts are built, so there must be at least kNbCriteres entries.
// They are read as UTF-8.
const char *const kTitresCriteresPVE[] = {"1. Communication en entreprise",
                                          "2. Comportement et sécurité en entreprise ",
                                          "3. Etre en entreprise et virtualité"};

} // namespace

// Builds every page once; the later methods refill or hide these widgets and do not recreate them.
// Signals and filters of the shared controls are connected at the end, once the widgets they refer
// to exist.
TFrmParcoursVersEntreprise::TFrmParcoursVersEntreprise(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmParcoursVersEntreprise"));
    setWindowTitle(QStringLiteral("Parcours vers l'entreprise"));
    // The snapshot is made when the queue asks for it, from the school known at that moment, so a
    // later SetEcole is taken into account. Without a school an empty snapshot is given.
    m_synchro = std::make_unique<TFileSynchroPVE>(
        [this] { return m_ecole ? InstantanePVE(*m_ecole) : TInstantanePVE(); });

    auto *racine = new QHBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto *gauche = new QVBoxLayout;
    racine->addLayout(gauche, 1);

    lblTitre = NommePVE(TitrePVE(QStringLiteral("Parcours vers l'entreprise"), this, 6), "lblTitre");
    lblTitre->setAutoFillBackground(true);
    gauche->addWidget(lblTitre);

    Notebook1 = NommePVE(new QStackedWidget(this), "Notebook1");
    gauche->addWidget(Notebook1, 1);

    // Evaluation.
    Evaluation = NommePVE(new QWidget(Notebook1), "Evaluation");
    {
        auto *l = new QVBoxLayout(Evaluation);
        auto *outils = new QHBoxLayout;
        btnAttribuer = NommePVE(new QPushButton(QStringLiteral("Attribuer les indicateurs"), Evaluation),
                                "btnAttribuer");
        btnAttribuer->setToolTip(QStringLiteral("Ajouter des indicateurs"));
        cmbPeriode = NommePVE(new QComboBox(Evaluation), "cmbPeriode");
        outils->addWidget(btnAttribuer);
        outils->addWidget(cmbPeriode);
        outils->addStretch(1);
        l->addLayout(outils);

        auto *grilles = new QHBoxLayout;
        grilles->setSpacing(0);
        grdCritere = NommePVE(new TStringGrid(0, 1, Evaluation), "grdCritere");
        grdCritere->setHeaderText(0, QStringLiteral("Critères incontournables"));
        grdCritere->setColumnReadOnly(0, true);
        // This grid is a row of headings for the one beside it: no selection, no focus and no
        // scroll bar of its own.
        grdCritere->setSelectionMode(QAbstractItemView::NoSelection);
        grdCritere->setFocusPolicy(Qt::NoFocus);
        grdCritere->setColumnWidth(0, 220);
        grdCritere->setFixedWidth(224);
        grdCritere->verticalHeader()->hide();
        // Same height as the header of grdEvaluation, so that the first rows of both grids start
        // level.
        grdCritere->horizontalHeader()->setFixedHeight(70);
        grdCritere->setWordWrap(true);
        grdCritere->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grdEvaluation = NommePVE(new TStringGrid(1, 5, Evaluation), "grdEvaluation");
        grdEvaluation->setHeaderTexts({QStringLiteral("Indicateurs globalisants incontournables (IGI)"),
                                       QStringLiteral("Elève"), QStringLiteral("Ecole"),
                                       QStringLiteral("Entreprise"), QString()});
        grdEvaluation->setColumnKind(0, QStringLiteral("INDICATEUR"));
        grdEvaluation->setColumnKind(1, QStringLiteral("ELEVE"));
        grdEvaluation->setColumnKind(2, QStringLiteral("ECOLE"));
        grdEvaluation->setColumnKind(3, QStringLiteral("ENTREPRISE"));
        grdEvaluation->setColumnKind(kColonneAnneePVE, QStringLiteral("ANNEE"));
        grdEvaluation->setColumnReadOnly(0, true);
        grdEvaluation->setColumnReadOnly(kColonneAnneePVE, true);
        for (int c = 1; c <= 3; ++c) {
            grdEvaluation->setColumnAlignment(c, Qt::AlignCenter);
            grdEvaluation->setColumnWidth(c, 70);
        }
        grdEvaluation->setColumnWidth(0, 420);
        // Hidden but still filled: the attribute callback reads the year from it.
        grdEvaluation->setColumnHidden(kColonneAnneePVE, true);
        // One heading spans the three rating columns, pupil, school and company.
        const int titre = grdEvaluation->addHeading(QStringLiteral("Réussite de l’IGI\n1 - 2 - 3"));
        for (int c = 1; c <= 3; ++c)
            grdEvaluation->attachColumn(c, titre);
        grdEvaluation->horizontalHeader()->setFixedHeight(70);
        grdEvaluation->verticalHeader()->hide();
        // FormShow reads this size back to compute the height of the criterion rows, so changing
        // it moves both grids together, provided ConstruitGrilleEvaluation's own row height of 20
        // follows.
        grdEvaluation->verticalHeader()->setDefaultSectionSize(20);
        grdEvaluation->setSelectionMode(QAbstractItemView::SingleSelection);
        // Each committed cell goes through grdEvaluationCellEdited, which validates and saves it
        // and may rewrite the text.
        grdEvaluation->setCommitHandler(
            [this](int row, int col, QString &texte) { return grdEvaluationCellEdited(row, col, texte); });
        // Colours are derived from the cell texts when asked for and are not stored: a rating
        // changed from "1" to "2" turns from orange to green without further code.
        grdEvaluation->setCellAttributesCallback([this](int row, int col, TCellAttributes &a) {
            if (col == 0) {
                const QColor fond = CouleurAnneePVE(grdEvaluation->cellText(row, kColonneAnneePVE));
                if (fond.isValid())
                    a.background = fond;
                return;
            }
            if (col >= 1 && col <= 3) {
                const QString v = grdEvaluation->cellText(row, col);
                a.foreground = CouleurResultatPVE(v);
                a.font.setBold(v == QLatin1String("1") || v == QLatin1String("2") || v == QLatin1String("3"));
            }
        });
        grilles->addWidget(grdCritere);
        grilles->addWidget(grdEvaluation, 1);
        l->addLayout(grilles, 1);

        auto *legende = new QHBoxLayout;
        // The legend takes its colours from the same function as the grid, so the two cannot drift
        // apart.
        const QPair<const char *, const char *> annees[] = {
            {"4", "4e année"}, {"5", "5e année"}, {"6", "6e année"}, {"456", "4e-5e-6e année"}};
        for (const auto &a : annees) {
            auto *pastille = new QLabel(QStringLiteral("   "), Evaluation);
            pastille->setAutoFillBackground(true);
            QPalette pal = pastille->palette();
            pal.setColor(QPalette::Window, CouleurAnneePVE(QString::fromLatin1(a.first)));
            pastille->setPalette(pal);
            legende->addWidget(pastille);
            legende->addWidget(new QLabel(QString::fromUtf8(a.second), Evaluation));
        }
        legende->addStretch(1);
        l->addLayout(legende);
        lblCommentaire =
            NommePVE(new QLabel(QStringLiteral("Commentaires de la période:"), Evaluation), "lblCommentaire");
        l->addWidget(lblCommentaire);
        Memo1 = MemoPVE(Evaluation, "Memo1");
        Memo1->setFixedHeight(80);
        l->addWidget(Memo1);
    }
    Notebook1->addWidget(Evaluation);

    // Nothing to show.
    NonDisponible = NommePVE(new QWidget(Notebook1), "NonDisponible");
    {
        auto *l = new QVBoxLayout(NonDisponible);
        l->addStretch(1);
        auto *image = new QLabel(NonDisponible);
        image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
        image->setAlignment(Qt::AlignCenter);
        l->addWidget(image);
        lblInformation =
            NommePVE(TitrePVE(QStringLiteral("Information"), NonDisponible, 4), "lblInformation");
        lblInformation->setAlignment(Qt::AlignCenter);
        l->addWidget(lblInformation);
        lblNonDisponible = NommePVE(
            new QLabel(QStringLiteral("Veuillez sélectionner un élève dans l'arborescence"), NonDisponible),
            "lblNonDisponible");
        lblNonDisponible->setAlignment(Qt::AlignCenter);
        l->addWidget(lblNonDisponible);
        l->addStretch(2);
    }
    Notebook1->addWidget(NonDisponible);

    // The jury.
    Passation = NommePVE(new QWidget(Notebook1), "Passation");
    {
        auto *l = new QVBoxLayout(Passation);
        l->addWidget(TitrePVE(QStringLiteral("Sujet de l'évaluation :"), Passation));
        memSujetEvaluation = MemoPVE(Passation, "memSujetEvaluation");
        memSujetEvaluation->setFixedHeight(60);
        l->addWidget(memSujetEvaluation);
        // Two groups are needed because the six radios share one parent: without them, choosing an
        // oral result would uncheck the written one.
        m_ecrite = new QButtonGroup(this);
        m_orale = new QButtonGroup(this);
        const QString textes[] = {QStringLiteral("En deçà de l’attendu"),
                                  QStringLiteral("Correspond à l’attendu"),
                                  QStringLiteral("Au-delà de l’attendu")};
        // Addresses of the member pointers, so that one loop can create the six radios and still
        // fill the named fields.
        QRadioButton **ecrites[] = {&rbProdEcriteDeca, &rbProdEcriteConforme, &rbProdEcriteAuDela};
        QRadioButton **orales[] = {&rbProdOraleDeca, &rbProdOraleConforme, &rbProdOraleAuDela};
        const char *nomsEcrites[] = {"rbProdEcriteDeca", "rbProdEcriteConforme", "rbProdEcriteAuDela"};
        const char *nomsOrales[] = {"rbProdOraleDeca", "rbProdOraleConforme", "rbProdOraleAuDela"};
        for (int groupe = 0; groupe < 2; ++groupe) {
            l->addWidget(TitrePVE(groupe == 0 ? QStringLiteral("Production écrite :")
                                              : QStringLiteral("Production orale :"),
                                  Passation));
            auto *ligne = new QHBoxLayout;
            for (int i = 0; i < 3; ++i) {
                auto *rb = NommePVE(new QRadioButton(textes[i], Passation),
                                    groupe == 0 ? nomsEcrites[i] : nomsOrales[i]);
                // Ranks start at 1, both as tag for the colour and as identifier in the group. The
                // identifier is what is saved as the result, which leaves 0 free for "no choice".
                rb->setProperty("tag", i + 1);
                (groupe == 0 ? m_ecrite : m_orale)->addButton(rb, i + 1);
                *(groupe == 0 ? ecrites[i] : orales[i]) = rb;
                // clicked comes from the user and not from setChecked, so filling the page from a
                // stored decision does not save it again. The six radios share this one slot.
                connect(rb, &QRadioButton::clicked, this,
                        &TFrmParcoursVersEntreprise::rbProdEcriteAuDelaClick);
                // A radio cannot be unchecked by clicking it; the filter catches the Delete key
                // for that.
                rb->installEventFilter(this);
                ligne->addWidget(rb);
            }
            ligne->addStretch(1);
            l->addLayout(ligne);
        }
        l->addWidget(TitrePVE(QStringLiteral("Commentaires du jury :"), Passation));
        memCommentaireJury = MemoPVE(Passation, "memCommentaireJury");
        memCommentaireJury->setFixedHeight(80);
        l->addWidget(memCommentaireJury);
        auto *note = new QLabel(
            QStringLiteral("N.B. : Le jury peut positivement tenir compte de cette évaluation lors de la "
                           "délibération en vue de délivrer le Certificat de qualification."),
            Passation);
        note->setWordWrap(true);
        l->addWidget(note);
        l->addStretch(1);
    }
    Notebook1->addWidget(Passation);

    // The synthesis charts.
    Parcours = NommePVE(new QWidget(Notebook1), "Parcours");
    {
        auto *l = new QVBoxLayout(Parcours);
        l->setContentsMargins(0, 0, 0, 0);
        ScrollBox1 = NommePVE(new QScrollArea(Parcours), "ScrollBox1");
        ScrollBox1->setWidgetResizable(true);
        auto *contenu = new QWidget;
        auto *c = new QVBoxLayout(contenu);
        c->addWidget(TitrePVE(QStringLiteral("Synthès du parcours de l'élève"), contenu, 4));
        c->addWidget(
            new QLabel(QStringLiteral("Graphiques reprenant la triple évaluation finale de l’élève pour "
                                      "les trois critères définis"),
                       contenu));
        // One chart for each criterion and indicator position, created once and kept in
        // m_graphiques, m_vues and m_libellesGraphiques at the same indices. RemplitGraphiques
        // later shows the positions the pupil needs.
        for (int cr = 0; cr < ParcoursEntreprise::kNbCriteres; ++cr) {
            c->addWidget(TitrePVE(QString::fromUtf8(kTitresCriteresPVE[cr]), contenu, 2));
            auto *ligne = new QGridLayout;
            for (int k = 0; k < ParcoursEntreprise::kNbIndicateurs; ++k) {
                auto *libelle = new QLabel(contenu);
                libelle->setObjectName(QStringLiteral("lblGraphique%1_%2").arg(cr + 1).arg(k + 1));
                libelle->setWordWrap(true);
                libelle->setFixedWidth(180);
                QChart *chart = ImpressionPVE::NouveauGraphiquePVE();
                // The printed size's small labels do not fit the screen's font.
                for (QAbstractAxis *axe : chart->axes()) {
                    QFont police = font();
                    police.setPointSize(7);
                    axe->setLabelsFont(police);
                }
                auto *vue = new QChartView(chart, contenu);
                vue->setObjectName(QStringLiteral("Chart%1_%2").arg(cr + 1).arg(k + 1));
                vue->setFixedSize(180, 160);
                ligne->addWidget(libelle, 0, k);
                ligne->addWidget(vue, 1, k);
                m_graphiques[cr][k] = chart;
                m_vues[cr][k] = vue;
                m_libellesGraphiques[cr][k] = libelle;
            }
            // The empty column after the last chart takes the spare width, which keeps the charts
            // packed to the left.
            ligne->setColumnStretch(ParcoursEntreprise::kNbIndicateurs, 1);
            c->addLayout(ligne);
        }
        c->addStretch(1);
        ScrollBox1->setWidget(contenu);
        // Wheel events are delivered to the viewport and not to the scroll area itself, so that is
        // where the filter must sit.
        ScrollBox1->viewport()->installEventFilter(this);
        l->addWidget(ScrollBox1);
    }
    Notebook1->addWidget(Parcours);

    // Details.
    PanDetails = NommePVE(new QWidget(this), "PanDetails");
    // Same width as the one btnSizePanelClick restores when the panel is unfolded.
    PanDetails->setFixedWidth(210);
    {
        auto *l = new QVBoxLayout(PanDetails);
        auto *haut = new QHBoxLayout;
        lblDetails = NommePVE(TitrePVE(QStringLiteral("Détails"), PanDetails, 2), "lblDetails");
        btnSizePanel = NommePVE(new QToolButton(PanDetails), "btnSizePanel");
        btnSizePanel->setText(QStringLiteral(">>"));
        haut->addWidget(lblDetails, 1);
        haut->addWidget(btnSizePanel);
        l->addLayout(haut);
        ImagePhoto = NommePVE(new QLabel(PanDetails), "ImagePhoto");
        ImagePhoto->setFixedSize(120, 150);
        ImagePhoto->setAlignment(Qt::AlignCenter);
        l->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
        lblPrenom = NommePVE(new QLabel(PanDetails), "lblPrenom");
        lblNom = NommePVE(TitrePVE(QString(), PanDetails), "lblNom");
        lblClasse = NommePVE(new QLabel(PanDetails), "lblClasse");
        l->addWidget(lblPrenom);
        l->addWidget(lblNom);
        l->addWidget(lblClasse);
        l->addWidget(TitrePVE(QStringLiteral("Actions"), PanDetails));
        auto *cartes = new QWidget(PanDetails);
        // The cards are placed by hand and not by a layout, so the container needs a height of its
        // own. The last card starts at 150 and is 52 high, ending at 202 within the 210.
        cartes->setFixedHeight(210);
        cardEvaluation = NommePVE(new TActionCard(cartes), "cardEvaluation");
        cardSynthese = NommePVE(new TActionCard(cartes), "cardSynthese");
        cardPassation = NommePVE(new TActionCard(cartes), "cardPassation");
        const struct
        {
            TActionCard *carte;
            const char *titre;
            const char *sousTitre;
            int haut;
            QStyle::StandardPixmap image;
        } defs[] = {{cardEvaluation, "Évaluation", "IGI périodiques", 30, QStyle::SP_FileDialogDetailedView},
                    {cardSynthese, "Synthèse", "Parcours complet", 90, QStyle::SP_FileDialogContentsView},
                    {cardPassation, "Passation", "Décision du jury", 150, QStyle::SP_DialogApplyButton}};
        for (const auto &d : defs) {
            d.carte->setGeometry(19, d.haut, 166, 52);
            d.carte->SetTitle(QString::fromUtf8(d.titre));
            d.carte->SetSubTitle(QString::fromUtf8(d.sousTitre));
            d.carte->SetIcon(style()->standardIcon(d.image).pixmap(24, 24));
        }
        connect(cardEvaluation, &TActionCard::OnClick, this, &TFrmParcoursVersEntreprise::btnEvaluationClick);
        connect(cardSynthese, &TActionCard::OnClick, this, &TFrmParcoursVersEntreprise::btnParcoursClick);
        connect(cardPassation, &TActionCard::OnClick, this, &TFrmParcoursVersEntreprise::btnPassationClick);
        l->addWidget(cartes);
        l->addStretch(1);
    }
    racine->addWidget(PanDetails);

    connect(cmbPeriode, &QComboBox::currentIndexChanged, this, &TFrmParcoursVersEntreprise::cmbPeriodeChange);
    connect(btnAttribuer, &QPushButton::clicked, this, &TFrmParcoursVersEntreprise::btnAttribuerClick);
    connect(btnSizePanel, &QToolButton::clicked, this, &TFrmParcoursVersEntreprise::btnSizePanelClick);
    // QPlainTextEdit has no signal for the end of typing, so the loss of focus seen in eventFilter
    // is what triggers the saves.
    Memo1->installEventFilter(this);
    memSujetEvaluation->installEventFilter(this);
    memCommentaireJury->installEventFilter(this);
}

TFrmParcoursVersEntreprise::~TFrmParcoursVersEntreprise() = default;

void TFrmParcoursVersEntreprise::SetEcole(TEcole *ecole)
{
    // Just stores the pointer, without refreshing anything. It must be called before the window is
    // first shown, since FormShow reads the criteria from the school.
    m_ecole = ecole;
}

void TFrmParcoursVersEntreprise::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Initialises on the first show only; hiding the window and showing it again keeps the pupil
    // and the page.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Puts the window back to its starting state, without a displayed pupil. It runs on the first show
// and again after a change of school year, so it must rebuild everything that holds pointers into
// the school.
void TFrmParcoursVersEntreprise::FormShow()
{
    m_montre = true;
    Notebook1->setCurrentWidget(NonDisponible);
    PanDetails->hide();
    // The criterion grid, each row facing the four rows of its indicators.
    grdCritere->setRowCount(0);
    if (m_ecole) {
        const QList<TUUACritere *> criteres = ParcoursEntreprise::CriteresGeneraux(*m_ecole);
        grdCritere->setRowCount(static_cast<int>(criteres.size()));
        for (int i = 0; i < criteres.size(); ++i) {
            grdCritere->setCellText(i, 0,
                                    QStringLiteral("Critère %1 : \n").arg(criteres.at(i)->NUMERO) +
                                        criteres.at(i)->LIBELLE);
            // ConstruitGrilleEvaluation reads this pointer back to know which criterion each block
            // of rows belongs to.
            grdCritere->setCellData(i, 0, kRoleIndicateurPVE,
                                    QVariant::fromValue(static_cast<void *>(criteres.at(i))));
            // With the section size of 20 this gives 4 * 20 + 3 = 83 pixels, so that one criterion
            // stands beside its block of four indicator rows.
            grdCritere->setRowHeight(i, 4 * grdEvaluation->verticalHeader()->defaultSectionSize() + 3);
        }
    }
    RemplitPeriodes();
    // Column 1 is the first one that can be rated; column 0 holds the wording.
    grdEvaluation->setCurrentCell(0, 1);
    ChoisitCarte(cardEvaluation);
    // Brings the bars back to zero so that no former pupil's values remain.
    for (const auto &ligne : m_graphiques)
        for (QChart *chart : ligne)
            ImpressionPVE::ValeursGraphiquePVE(chart, 0, 0, 0);
}

void TFrmParcoursVersEntreprise::RemplitPeriodes()
{
    // Three periods at most, fewer if the pupil's card has fewer. Without a pupil or a card the
    // three are offered.
    int nb = 3;
    if (m_eleve)
        if (TBulletinEleve *carte = m_eleve->GetBulletin())
            nb = std::min(3, carte->GetPeriodes()->Count());
    // The old index and the emptiness of the list must be read before clear, which resets both.
    const int avant = cmbPeriode->currentIndex();
    // Refilling must not fire cmbPeriodeChange, as the grid may still hold the rows of the former
    // pupil. The caller refreshes the results and the comment itself.
    const QSignalBlocker bloque(cmbPeriode);
    const bool premier = cmbPeriode->count() == 0;
    cmbPeriode->clear();
    // For a pupil of level 6 the third period is named as the final evaluation; its index stays 2.
    const QString textes[] = {QStringLiteral("1re période"), QStringLiteral("2e période"),
                              m_eleve && m_eleve->Classe && m_eleve->Classe->Niveau == 6
                                  ? QStringLiteral("Évaluation finale")
                                  : QStringLiteral("3e période")};
    for (int i = 0; i < nb; ++i)
        cmbPeriode->addItem(textes[i]);
    const int annee = m_ecole ? m_ecole->AnneeScolaire : Clock::Today().Year();
    // The first filling takes the period suggested by today's date; later ones keep the user's
    // choice within the new range. Index 2 with a two-period card becomes min(2, 1) = 1, and an
    // empty list gives -1.
    const int choix = premier || avant < 0 ? ParcoursEntreprise::PeriodeInitiale(annee, Clock::Today(), nb)
                                           : std::min(avant, nb - 1);
    cmbPeriode->setCurrentIndex(choix);
}

int TFrmParcoursVersEntreprise::PeriodeChoisie() const
{
    // Zero-based, or -1 when the list is empty. Stored evaluations count periods from 1, hence the
    // + 1 wherever this value is passed on to them.
    return cmbPeriode->currentIndex();
}

TUUAIndicateur *TFrmParcoursVersEntreprise::IndicateurLigne(int row) const
{
    // A row without a stored pointer gives null, which is how callers recognise the blank rows
    // that complete a criterion.
    return static_cast<TUUAIndicateur *>(grdEvaluation->cellData(row, 0, kRoleIndicateurPVE).value<void *>());
}

// Reads the values back from the drawn chart: the first value of each of its first three bar sets.
// A missing series or set leaves 0. Both indices are zero-based and are not checked here.
std::array<double, 3> TFrmParcoursVersEntreprise::Barres(int c, int k) const
{
    std::array<double, 3> v{};
    auto *serie = static_cast<QBarSeries *>(m_graphiques[c][k]->series().value(0));
    for (int i = 0; i < 3 && serie && i < serie->count(); ++i)
        v[i] = serie->barSets().at(i)->at(0);
    return v;
}

// Entry point for a newly selected pupil. Null and the pupil already shown are ignored, so an
// empty selection leaves the display as it was, and selecting the same pupil again reloads
// nothing.
void TFrmParcoursVersEntreprise::SelectionneEleve(TEleve *eleve)
{
    if (!eleve || eleve == m_eleve)
        return;
    // Set before anything else because the filling methods below take the pupil from this field.
    m_eleve = eleve;
    Memo1->clear();
    // Stops before the pages are filled. The pupil is nevertheless kept in m_eleve, and the memo
    // was cleared above because AfficheCommentaire is not reached on this path.
    if (!ParcoursEntreprise::EstEligible(eleve->CLASSE_CODE)) {
        lblNonDisponible->setText(ParcoursEntreprise::kNonEligible);
        Notebook1->setCurrentWidget(NonDisponible);
        PanDetails->hide();
        return;
    }
    // The order matters: AfficheResultats needs both the current period and the indicator pointers
    // of the rebuilt grid, and AfficheCommentaire needs the period.
    RemplitPeriodes();
    ConstruitGrilleEvaluation();
    AfficheResultats();
    AfficheCommentaire();
    AfficheDetails();
    RemplitGraphiques();
    RemplitPassation();
    const bool sixieme = eleve->Classe && eleve->Classe->Niveau == 6;
    cardSynthese->setVisible(sixieme);
    cardPassation->setVisible(sixieme);
    // The synthesis and the jury are reserved for level 6. A card about to be hidden must not stay
    // selected, or the test below would open its page.
    if (!sixieme)
        ChoisitCarte(cardEvaluation);
    PanDetails->show();
    // Reopens the page of the selected card, so going from one pupil to the next keeps the same
    // view. It also leaves the information page shown to start with.
    if (cardSynthese->Selected())
        btnParcoursClick();
    else if (cardPassation->Selected())
        btnPassationClick();
    else
        btnEvaluationClick();
}

// Lays out the indicators criterion by criterion, without the ratings: AfficheResultats has to
// follow.
void TFrmParcoursVersEntreprise::ConstruitGrilleEvaluation()
{
    const QSignalBlocker bloque(grdEvaluation);
    // Paired with the endUpdate at the bottom; a return added in between would leave the grid in
    // its update state.
    grdEvaluation->beginUpdate();
    // Emptied first so that no text or indicator pointer of the former pupil survives in a reused
    // row.
    grdEvaluation->setRowCount(1);
    grdEvaluation->clearCells();
    int ligne = 0;
    if (m_ecole && m_eleve) {
        const tEtudeEleve etude = ParcoursEntreprise::EtudePVE(*m_eleve);
        for (int r = 0; r < grdCritere->rowCount(); ++r) {
            auto *critere =
                static_cast<TUUACritere *>(grdCritere->cellData(r, 0, kRoleIndicateurPVE).value<void *>());
            ParcoursEntreprise::TListeIndicateurs liste;
            m_ecole->GetIndicateursPVE(etude, critere, liste);
            for (const ParcoursEntreprise::TLigneIndicateur &l : liste) {
                grdEvaluation->setRowCount(ligne + 1);
                grdEvaluation->setCellText(ligne, 0, l.second->NUMERO + QLatin1Char(' ') + l.second->LIBELLE);
                // The first half of the pair is the year text, such as "4" or "456", which colours
                // the row.
                grdEvaluation->setCellText(ligne, kColonneAnneePVE, l.first);
                grdEvaluation->setCellData(ligne, 0, kRoleIndicateurPVE,
                                           QVariant::fromValue(static_cast<void *>(l.second)));
                ++ligne;
            }
            // Blank rows complete a short criterion so that the next one stays level with its
            // heading. With four rows per criterion, two indicators leave two blank rows and the
            // next criterion starts at row 4. A longer list is not cut.
            for (int f = static_cast<int>(liste.size()); f < ParcoursEntreprise::kNbIndicateurs; ++f) {
                grdEvaluation->setRowCount(ligne + 1);
                ++ligne;
            }
        }
    }
    // The grid keeps one blank row even when there is no indicator at all.
    grdEvaluation->setRowCount(std::max(1, ligne));
    for (int r = 0; r < grdEvaluation->rowCount(); ++r) {
        grdEvaluation->setRowHeight(r, 20);
        // Only the ratings take the cursor.
        grdEvaluation->setCellFlags(r, 0, Qt::ItemIsEnabled);
    }
    grdEvaluation->endUpdate();
}

void TFrmParcoursVersEntreprise::AfficheResultats()
{
    if (!m_eleve)
        return;
    // Without a chosen period the ratings are blanked and nothing is looked up.
    const int p = PeriodeChoisie();
    for (int r = 0; r < grdEvaluation->rowCount(); ++r) {
        TUUAIndicateur *ind = IndicateurLigne(r);
        if (!ind)
            continue;
        // Cleared before the lookup, because an indicator not yet rated in this period has no
        // evaluation to overwrite the previous texts.
        for (int c = 1; c <= 3; ++c)
            grdEvaluation->setCellText(r, c, QString());
        if (p < 0)
            continue;
        // List index 0 is period 1 in the stored evaluations.
        if (const TEvaluationPVEEleve *e = ParcoursEntreprise::TrouveEvaluation(*m_eleve, ind->Id, p + 1)) {
            grdEvaluation->setCellText(r, 1, e->RESULTAT_ELEVE);
            grdEvaluation->setCellText(r, 2, e->RESULTAT_ECOLE);
            grdEvaluation->setCellText(r, 3, e->RESULTAT_ENTREPRISE);
        }
    }
}

void TFrmParcoursVersEntreprise::AfficheCommentaire()
{
    // With the signals blocked, the length limit of MemoPVE does not act here: a longer stored
    // comment is displayed whole, and Memo1Exit then finds it unchanged.
    const QSignalBlocker bloque(Memo1);
    Memo1->clear();
    const int p = PeriodeChoisie();
    TBulletinEleve *carte = m_eleve ? m_eleve->GetBulletin() : nullptr;
    TBulletinElevePeriodes *periodes = carte ? carte->GetPeriodes() : nullptr;
    const bool existe = periodes && p >= 0 && p < periodes->Count();
    // A card without that period has no comment to type.
    Memo1->setReadOnly(!existe);
    if (existe)
        Memo1->setPlainText(periodes->GetItem(p)->COMMENTAIRE_PVE);
}

// Needs a current pupil: m_eleve is used without a test, and SelectionneEleve is the caller that
// guarantees it.
void TFrmParcoursVersEntreprise::AfficheDetails()
{
    lblNom->setText(m_eleve->GetNomMajuscule());
    lblPrenom->setText(m_eleve->PRENOM);
    lblClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString());
    QImage photo;
    // The photo is stretched to the label's 120 by 150 whatever its proportions. A missing or null
    // image gives way to a text.
    if (m_eleve->GetPhoto(photo) && !photo.isNull()) {
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    } else {
        ImagePhoto->setPixmap(QPixmap());
        ImagePhoto->setText(QStringLiteral("Pas de photo"));
    }
}

void TFrmParcoursVersEntreprise::RemplitGraphiques()
{
    // Everything is hidden first, then the positions in use are shown again, so charts of the
    // former pupil disappear. A hidden chart keeps its last bars, which means its values count
    // only while it is visible.
    for (int c = 0; c < ParcoursEntreprise::kNbCriteres; ++c)
        for (int k = 0; k < ParcoursEntreprise::kNbIndicateurs; ++k) {
            m_vues[c][k]->hide();
            m_libellesGraphiques[c][k]->hide();
        }
    if (!m_ecole || !m_eleve)
        return;
    const ParcoursEntreprise::TGraphiquesPVE graphiques = ParcoursEntreprise::Graphiques(*m_ecole, *m_eleve);
    for (int c = 0; c < ParcoursEntreprise::kNbCriteres; ++c)
        for (int k = 0; k < ParcoursEntreprise::kNbIndicateurs; ++k) {
            const ParcoursEntreprise::TGraphiquePVE &g = graphiques[c][k];
            if (!g.Visible)
                continue;
            m_libellesGraphiques[c][k]->setText(g.Libelle);
            // The order here is school, company, pupil, whereas the grid's columns run pupil,
            // school, company.
            ImpressionPVE::ValeursGraphiquePVE(m_graphiques[c][k], g.Ecole, g.Entreprise, g.Eleve);
            m_vues[c][k]->show();
            m_libellesGraphiques[c][k]->show();
        }
}

// Handles one typed rating. `texte` is both input and output: on return it holds what the cell is
// to show, which is why refused values are cleared here and not in the grid.
bool TFrmParcoursVersEntreprise::grdEvaluationCellEdited(int row, int col, QString &texte)
{
    if (!m_ecole || !m_eleve || PeriodeChoisie() < 0 || col < 1 || col > 3)
        return false;
    TUUAIndicateur *ind = IndicateurLigne(row);
    // A blank row has no indicator to attach a rating to, so what was typed there is wiped without
    // a message.
    if (!ind) {
        texte.clear();
        return true;
    }
    if (!ParcoursEntreprise::ValideResultat(texte)) {
        ShowInfo(ParcoursEntreprise::MessageValeursAutorisees());
        texte.clear();
        return true;
    }
    try {
        // The column number says whose rating it is: 1 for the pupil, 2 for the school, 3 for the
        // company.
        ParcoursEntreprise::EnregistreResultat(*m_ecole, *m_eleve, ind->Id, PeriodeChoisie() + 1, col, texte);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The cached evaluations are dropped before the lookup, since the failed save may have
        // left the new value in them. The cell then gets back the rating found for this column, or
        // nothing if there is none.
        m_eleve->Cache.Release(TCacheEleve::EvaluationsPVE);
        const TEvaluationPVEEleve *avant =
            ParcoursEntreprise::TrouveEvaluation(*m_eleve, ind->Id, PeriodeChoisie() + 1);
        texte = !avant     ? QString()
                : col == 1 ? avant->RESULTAT_ELEVE
                : col == 2 ? avant->RESULTAT_ECOLE
                           : avant->RESULTAT_ENTREPRISE;
        return true;
    }
    // Reached after a successful save, so the charts do not show a rating that was not stored.
    RemplitGraphiques();
    return true;
}

void TFrmParcoursVersEntreprise::cmbPeriodeChange()
{
    // The charts and the jury page are left alone: neither is filled from the chosen period.
    AfficheResultats();
    AfficheCommentaire();
}

void TFrmParcoursVersEntreprise::Memo1Exit()
{
    // Read-only means that AfficheCommentaire found no such period on the card, so there is
    // nothing to save to.
    if (!m_eleve || Memo1->isReadOnly())
        return;
    TBulletinEleve *carte = m_eleve->GetBulletin();
    const int p = PeriodeChoisie();
    if (!carte || p < 0 || p >= carte->GetPeriodes()->Count())
        return;
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    TBulletinElevePeriode *periode = periodes->GetItem(p);
    // Merely passing through the memo writes nothing.
    if (periode->COMMENTAIRE_PVE == Memo1->toPlainText())
        return;
    periode->COMMENTAIRE_PVE = Memo1->toPlainText();
    periodes->Add(periode);
    try {
        periodes->SaveAll();
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The object was already changed before the save failed, so the report cards are released.
        // carte, periodes and periode must not be used after this call.
        m_eleve->ReleaseBulletins();
    }
}

// Loads the stored decision into the jury page, or leaves it blank when the pupil has none.
void TFrmParcoursVersEntreprise::RemplitPassation()
{
    // While this is set EnregistrePassation returns at once; otherwise a half-filled page could be
    // written over the stored decision.
    m_remplissage = true;
    for (QButtonGroup *g : {m_ecrite, m_orale}) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the time of the reset.
        g->setExclusive(false);
        for (QAbstractButton *b : g->buttons())
            b->setChecked(false);
        g->setExclusive(true);
    }
    memSujetEvaluation->clear();
    memCommentaireJury->clear();
    ColoreRadios();
    if (m_ecole && m_eleve) {
        if (const TResultatPVE *r = m_ecole->GetResultatsPVE()->FindByEleve(m_eleve->ELEVE_ID)) {
            memSujetEvaluation->setPlainText(r->SUJET_EVALUATION);
            memCommentaireJury->setPlainText(r->COMMENTAIRE_JURY);
            // Button identifiers run from 1 to 3, so a stored 0 finds no button and the group
            // stays without a choice.
            if (QAbstractButton *b = m_ecrite->button(r->TYPE_RESULTAT_PROD_ECRIT))
                b->setChecked(true);
            if (QAbstractButton *b = m_orale->button(r->TYPE_RESULTAT_PROD_ORALE))
                b->setChecked(true);
        }
        ColoreRadios();
    }
    m_remplissage = false;
}

// Writes the whole decision each time, both texts and both results, whichever field was left. The
// page must therefore hold the current pupil's data before this can run.
void TFrmParcoursVersEntreprise::EnregistrePassation()
{
    if (m_remplissage || !m_eleve || !m_ecole)
        return;
    ParcoursEntreprise::TDecisionJury d;
    d.Sujet = memSujetEvaluation->toPlainText();
    d.Commentaire = memCommentaireJury->toPlainText();
    // checkedId gives -1 when nothing is checked; it is stored as 0.
    d.ProdEcrite = std::max(0, m_ecrite->checkedId());
    d.ProdOrale = std::max(0, m_orale->checkedId());
    try {
        ParcoursEntreprise::EnregistreDecisionJury(*m_ecole, *m_eleve, d);
    } catch (const Exception &e) {
        // After a failure the page keeps what was typed, and the next change or loss of focus
        // tries again.
        ShowError(e.Message());
    }
}

// Must be called after every change made by setChecked or by a click, as the bold face and the
// colour do not follow the checked state by themselves.
void TFrmParcoursVersEntreprise::ColoreRadios()
{
    for (QButtonGroup *g : {m_ecrite, m_orale})
        for (QAbstractButton *b : g->buttons()) {
            QFont f = b->font();
            f.setBold(b->isChecked());
            b->setFont(f);
            QPalette pal = b->palette();
            pal.setColor(QPalette::WindowText,
                         b->isChecked() ? CouleurRadioPVE(b->property("tag").toInt()) : QColor(77, 77, 77));
            // Styles differ in the role they use for a radio's text, so both get the same colour.
            pal.setColor(QPalette::ButtonText, pal.color(QPalette::WindowText));
            b->setPalette(pal);
        }
}

void TFrmParcoursVersEntreprise::memSujetEvaluationExit()
{
    EnregistrePassation();
}

void TFrmParcoursVersEntreprise::memCommentaireJuryExit()
{
    EnregistrePassation();
}

// Serves the six radios, written and oral: it reads the state of both groups and does not need to
// know which one was clicked.
void TFrmParcoursVersEntreprise::rbProdEcriteAuDelaClick()
{
    EnregistrePassation();
    ColoreRadios();
}

// Takes back a choice, which leaves the group empty and is saved as 0. Delete on a radio that is
// not checked changes nothing on the page but still saves it.
void TFrmParcoursVersEntreprise::rbProdEcriteAuDelaKeyDown(QRadioButton *radio, int key)
{
    if (key != Qt::Key_Delete || !radio)
        return;
    // Exclusivity is lifted around the change for the same reason as in RemplitPassation.
    QButtonGroup *g = radio->group();
    if (g)
        g->setExclusive(false);
    radio->setChecked(false);
    if (g)
        g->setExclusive(true);
    // setChecked does not emit clicked, so the save and the colours have to be asked for here.
    EnregistrePassation();
    ColoreRadios();
}

void TFrmParcoursVersEntreprise::ChoisitCarte(TActionCard *carte)
{
    // Selects the given card and deselects the others. The selection is also the memory of the
    // current view, read by SelectionneEleve for the next pupil.
    for (TActionCard *c : {cardEvaluation, cardSynthese, cardPassation})
        c->SetSelected(c == carte);
}

// The three card handlers are also called directly by SelectionneEleve, so they must stay free of
// anything that assumes a real click.
void TFrmParcoursVersEntreprise::btnEvaluationClick()
{
    ChoisitCarte(cardEvaluation);
    Notebook1->setCurrentWidget(Evaluation);
}

void TFrmParcoursVersEntreprise::btnParcoursClick()
{
    ChoisitCarte(cardSynthese);
    Notebook1->setCurrentWidget(Parcours);
}

void TFrmParcoursVersEntreprise::btnPassationClick()
{
    ChoisitCarte(cardPassation);
    Notebook1->setCurrentWidget(Passation);
}

void TFrmParcoursVersEntreprise::btnSizePanelClick()
{
    // The button's text is the only record of the state: ">>" means unfolded at 210 pixels, "<<"
    // folded at 30. Text and width must change together.
    if (btnSizePanel->text() == QLatin1String(">>")) {
        PanDetails->setFixedWidth(30);
        btnSizePanel->setText(QStringLiteral("<<"));
    } else {
        PanDetails->setFixedWidth(210);
        btnSizePanel->setText(QStringLiteral(">>"));
    }
}

// Gives the pupil an option group if he has none, then lets the indicators be chosen for it. When
// the grid is empty it is reloaded first, and the choice is skipped if that is enough to bring
// indicators.
void TFrmParcoursVersEntreprise::btnAttribuerClick()
{
    if (!m_eleve || !m_ecole) {
        ShowMessage(QStringLiteral("Veuillez sélectionner un élève dans la liste"));
        return;
    }
    // The indicators depend on the option group, so a pupil without one goes through the option
    // dialog first; cancelling it ends the action.
    if (m_eleve->GetCodeOptionGroupe().trimmed().isEmpty()) {
        TListeTextesUAA uaa;
        const int type =
            m_eleve->Classe ? m_eleve->Classe->TypeEnseignement : m_eleve->GetEtude().TYPE_ENSEIGNEMENT;
        m_ecole->GetListeUAA()->FillListeByTypeEtude(type, m_eleve->CLASSE_CODE, true, uaa);
        TFrmChoixOptionPEQ option(this);
        option.InitOption(m_eleve->GetGrille(), &uaa, m_eleve->GetEtude().FlgArticle45, QString(), m_ecole);
        if (option.ShowModal() != TFrmChoixOptionPEQ::kOK)
            return;
        // The study record is changed in a local variable and has to be handed back through
        // SetEtude to take effect.
        tEtudeEleve etude = m_eleve->GetEtude();
        etude.CODE_OPTION_GRP = m_eleve->GetCodeOptionGroupe();
        m_eleve->SetEtude(etude);
    }
    bool aIndicateurs = false;
    for (int r = 0; r < grdEvaluation->rowCount() && !aIndicateurs; ++r)
        aIndicateurs = IndicateurLigne(r) != nullptr;
    // The grid may have been built before the option group was known. If the rebuild brings at
    // least one indicator, the result is shown and the dialog is not opened.
    if (!aIndicateurs) {
        ConstruitGrilleEvaluation();
        AfficheResultats();
        for (int r = 0; r < grdEvaluation->rowCount(); ++r)
            if (IndicateurLigne(r))
                return;
    }
    // Read again, as the option dialog may have just changed it; still blank, there is nothing to
    // choose from.
    const QString option = m_eleve->GetCodeOptionGroupe();
    if (option.trimmed().isEmpty())
        return;
    tEtudeEleve etude = m_eleve->GetEtude();
    etude.CODE_OPTION_GRP = option;
    TFrmChoixIndicateurs choix(this);
    choix.Initialise(m_ecole, etude, 0);
    if (choix.ShowModal() == TFrmChoixIndicateurs::kOK) {
        // Rebuilding the grid empties the ratings, so they are displayed again before the charts
        // are refreshed.
        ConstruitGrilleEvaluation();
        AfficheResultats();
        RemplitGraphiques();
        try {
            ParcoursEntreprise::MarqueIndicateursModifies();
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // The request is made only if PRJ_BULPVE is set, as && stops there otherwise. The answer
    // SansMoteur is the one case that is reported to the user.
    if (GlobalParams.PRJ_BULPVE && m_synchro->Demande() == TFileSynchroPVE::TDemande::SansMoteur)
        ShowWarning(kMessageSynchronisationAbsente);
}

// Refuses to close while the synchronisation is at work, and tells the user to wait.
bool TFrmParcoursVersEntreprise::FormCloseQuery()
{
    if (m_synchro->Occupe()) {
        ShowInfo(kAttenteSynchro);
        return false;
    }
    return true;
}

void TFrmParcoursVersEntreprise::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Reached only when the synchronisation was not busy; a refused close leaves it untouched.
    m_synchro->Annule();
    QWidget::closeEvent(event);
}

bool TFrmParcoursVersEntreprise::eventFilter(QObject *watched, QEvent *event)
{
    // No return here: the event goes on to the base class so that the memo itself still handles
    // its loss of focus.
    if (event->type() == QEvent::FocusOut) {
        if (watched == Memo1)
            Memo1Exit();
        else if (watched == memSujetEvaluation)
            memSujetEvaluationExit();
        else if (watched == memCommentaireJury)
            memCommentaireJuryExit();
    } else if (event->type() == QEvent::KeyPress) {
        // Restricted to radios because the memos share this filter and need Delete for their own
        // editing. The key is consumed once handled.
        if (auto *rb = qobject_cast<QRadioButton *>(watched);
            rb && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            rbProdEcriteAuDelaKeyDown(rb, Qt::Key_Delete);
            return true;
        }
    } else if (event->type() == QEvent::Wheel && watched == ScrollBox1->viewport()) {
        QScrollBar *barre = ScrollBox1->verticalScrollBar();
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A fixed step of 60 per event, whatever the size of the turn: upwards, a delta of 120
        // lowers the value by 60. The scroll bar keeps the value within its range, and returning
        // true prevents a second scroll by the area.
        barre->setValue(barre->value() + (delta > 0 ? -60 : 60));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmParcoursVersEntreprise::customEvent(QEvent *event)
{
    // Custom events that are not window messages go to the base class.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        SelectionneEleve(m->WParamAs<TEleve>());
        break;
    case MSG_ANNEE_CHANGEE:
        // The job reads its own copy, but the year's objects go now: the
        // window starts again on the new year once it has ended.
        m_synchro->Attend();
        // Cleared because SelectionneEleve compares addresses: a pupil of the new year created at
        // the old address would be taken for the one already shown.
        m_eleve = nullptr;
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        // Comes after the new school is set, since it stores that school's criteria in the grid.
        FormShow();
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmParcoursVersEntreprise::Imprime(QEvent *event)
{
    // The first function answers the request for the list of reports, the second prints the one
    // chosen. RouteImpression picks between them from the event.
    RouteImpression(
        event,
        [this] {
            TPrintOfferMessage offre;
            offre.Reports = RapportsPVE::NomsRapportsPVE();
            offre.ChooseClasses = true;
            offre.ChooseStudents = true;
            // 0 stands for no pupil selected.
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            offre.Sender = this;
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_ecole)
                return;
            TEleveLines lignes;
            try {
                m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
                QList<TEleve *> eleves;
                // A pupil can appear in several selected lines; he is printed once, at his first
                // place in the order. Lines without a pupil are skipped.
                for (const auto &l : lignes)
                    if (l.second && !eleves.contains(l.second))
                        eleves << l.second;
                // The period is passed as the zero-based list index here, unlike the calls that
                // save or look up evaluations.
                ImpressionPVE::ImprimePVE(*m_ecole, choix.ReportIndex, eleves, cmbPeriode->currentIndex(),
                                          this, m_eleve);
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        });
}

void RegisterParcoursEntrepriseCommand()
{
    TModuleCommand commande;
    // The module is identified by its position in ModulesDroits; an absent name would give -1.
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnParcoursEntreprise");
    commande.Caption = QStringLiteral("Parcours vers l'entreprise");
    commande.Action = [](TFrmMain &main) {
        // Stops when the docking is refused. The form is then fetched from the main window and its
        // type checked, as the docking call does not return it.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmParcoursVersEntreprise(parent); }, 0))
            return;
        auto *form = dynamic_cast<TFrmParcoursVersEntreprise *>(main.DockedForm());
        if (!form)
            return;
        // The order matters: the school first, because showing runs FormShow, which reads its
        // criteria; then the selection is replayed, once the criterion grid exists for
        // SelectionneEleve to build on.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(commande));
}
