/*
 * Shows and edits the DASPA record of a pupil on seven tabs, with an eighth page that asks for a
 * pupil while none is chosen. InitForPupil sets the school and the staff or teacher mode; after
 * that SelectionneEleve loads each pupil in a fixed order. Edits of the record go through
 * SaveDaspa, which copies the widgets back into the record, while remarks, results and period
 * comments are saved by their own methods. The flag m_chargement keeps loading from being taken
 * for typing. Three period lists, one on each tab that needs it, are kept on the same index.
 */
#include "pedagogy/ui/Frm_BulletinDASPA.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "gradeentry/ui/Frm_BulletinProfesseur4.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/BulletinDaspa.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_IntegrationClasse.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the result as text, "1" to "5", in the column of the same number; the other columns of the
// row stay empty.
constexpr int kRoleResultatDaspa = Qt::UserRole + 1;
// Holds an object address in column 0: a TMatiere for a top node, a TCompetenceEleve for a child.
// ResultatDe relies on that difference, so the two kinds must not be mixed.
constexpr int kRoleObjetDaspa = Qt::UserRole + 2;
constexpr int kNbPeriodesFenDaspa = 6;
// Windows colours ($BBGGRR): the title cells and the subject rows.
const QColor kCouleurTitreDaspa(0xE0, 0xE0, 0xE0);   // 14737632
// The decimal value is 0xFF9999 in hexadecimal. Read as blue, green, red, it gives red 99, green
// 99 and blue FF, the order QColor expects.
const QColor kCouleurMatiereDaspa(0x99, 0x99, 0xFF); // 16751001

// Shown from the constructor until a pupil is loaded; UpdatePeriodWarning then puts its own text,
// or none, in the same label.
const QString kAvertissementPilote = QStringLiteral(
    "Le bulletin expérimental n'est pas activé. Veuillez activer le paramètre dans ZAVEZUZID.");
// Only the beginning of a sentence, with its closing space: AvertitNonEditable appends what is not
// possible.
const QString kHorsAnnee = QStringLiteral(
    "La période sélectionnée ne se trouve pas dans l'année scolaire en cours. Vous ne pouvez donc pas ");

// The titles of tree columns 1 to 5, in order: the result "1" stands under NE and "5" under ++.
const char *const kEchelleDaspa[] = {"NE", "-", "+/-", "+", "++"};

// A check box for the choice grids; a coloured mark for the results.
class DelegueDaspa : public QStyledItemDelegate
{
public:
    // One class serves both kinds of grid. The flag decides which role holds the value and whether
    // a box or a disc is drawn.
    DelegueDaspa(bool resultat, QObject *parent) : QStyledItemDelegate(parent), m_resultat(resultat) {}

    // Column 0 keeps the normal drawing with its text. The other columns get a 14 pixel mark in
    // the middle of the cell.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_resultat) {
            // The grid's horizontal and vertical lines.
            p->save();
            p->setPen(QColor(0xD0, 0xD0, 0xD0));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            p->restore();
        }
        if (index.column() == 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        QStyledItemDelegate::paint(p, o, index);
        const QString valeur =
            m_resultat ? index.data(kRoleResultatDaspa).toString() : index.data().toString();
        const QRect r = QRect(0, 0, 14, 14).translated(option.rect.center() - QPoint(7, 7));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (m_resultat) {
            if (!valeur.isEmpty()) {
                static const QColor couleurs[] = {Qt::gray, Qt::red, QColor(255, 140, 0), QColor(0, 160, 0),
                                                  QColor(0, 90, 200)};
                // The bound keeps the colour index inside the table: "3" gives the third colour,
                // orange, and a text that is no number counts as 0 and is raised to 1, grey.
                const int n = qBound(1, valeur.toInt(), 5);
                p->setBrush(couleurs[n - 1]);
                p->setPen(Qt::NoPen);
                p->drawEllipse(r);
            }
        } else {
            p->setPen(Qt::darkGray);
            p->setBrush(Qt::white);
            p->drawRect(r.adjusted(0, 0, -1, -1));
            // Any text at all counts as a tick; which text it is does not matter for the drawing.
            if (!valeur.isEmpty()) {
                p->setPen(QPen(QColor(0, 128, 0), 2));
                // The tick is made of two strokes that meet near the bottom of the box: a short
                // one going down, then a longer one going up to the right.
                p->drawLine(r.left() + 3, r.center().y(), r.center().x() - 1, r.bottom() - 3);
                p->drawLine(r.center().x() - 1, r.bottom() - 3, r.right() - 3, r.top() + 3);
            }
        }
        p->restore();
    }

private:
    bool m_resultat;
};

QLabel *TitreDaspa(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    l->setFont(f);
    return l;
}

QLabel *SectionDaspa(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Makes a memo tied to a table and a column. Tab moves on to the next field instead of inserting a
// tab, and leaving the memo is also what triggers its save in eventFilter.
QPlainTextEdit *MemoDaspa(const QString &nom, QWidget *parent, const char *table, const char *colonne)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nom);
    m->setTabChangesFocus(true);
    LieAColonne(m, QLatin1String(table), QLatin1String(colonne));
    return m;
}

QDateTimeEdit *DateDaspa(const QString &nom, QWidget *parent)
{
    auto *d = new QDateTimeEdit(parent);
    d->setObjectName(nom);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("d/MM/yyyy"));
    return d;
}

// Builds a grid with the questions in column 0 and one column per possible answer. Every cell
// receives an item here, and CellulesChoix and EcritChoix count on that, as they use the items
// without a null test.
QTableWidget *GrilleChoix(const QString &nom, const QStringList &entetes, const QStringList &lignes,
                          QWidget *parent)
{
    auto *g = new QTableWidget(lignes.size(), entetes.size(), parent);
    g->setObjectName(nom);
    g->setHorizontalHeaderLabels(entetes);
    g->verticalHeader()->hide();
    // The user does not type in these cells. A press is handled by ChoiceGridPress, which writes
    // the texts itself.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setItemDelegate(new DelegueDaspa(false, g));
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < entetes.size(); ++c)
        g->setColumnWidth(c, 90);
    for (int r = 0; r < lignes.size(); ++r)
        for (int c = 0; c < entetes.size(); ++c) {
            auto *item = new QTableWidgetItem(c == 0 ? lignes[r] : QString());
            if (c == 0)
                item->setBackground(kCouleurTitreDaspa);
            g->setItem(r, c, item);
        }
    // The height is fixed to the header plus all rows, with 4 pixels to spare, so the grid needs
    // no scroll bar of its own within the page.
    g->setFixedHeight(g->horizontalHeader()->sizeHint().height() +
                      lignes.size() * g->verticalHeader()->defaultSectionSize() + 4);
    return g;
}

// Returns the answers without the question, so the list index is the column minus 1: a grid of
// four columns gives three texts.
QStringList CellulesChoix(const QTableWidget *g, int ligne)
{
    QStringList cellules;
    for (int c = 1; c < g->columnCount(); ++c)
        cellules << g->item(ligne, c)->text();
    return cellules;
}

// The counterpart of CellulesChoix. QStringList::value gives an empty text beyond the end, so a
// short list clears the remaining cells.
void EcritChoix(QTableWidget *g, int ligne, const QStringList &cellules)
{
    for (int c = 1; c < g->columnCount(); ++c)
        g->item(ligne, c)->setText(cellules.value(c - 1));
}

// Empties the answers and keeps the texts of column 0, which are written only once, when the grid
// is built.
void VideGrille(QTableWidget *g)
{
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 1; c < g->columnCount(); ++c)
            if (QTableWidgetItem *item = g->item(r, c))
                item->setText(QString());
}

// Refills a period list without starting its change handler, and leaves it without a selection.
// The explicit -1 is needed because Qt selects the first entry added to an empty combo box.
void ListePeriodes(QComboBox *cmb, const QStringList &items)
{
    const QSignalBlocker bloque(cmb);
    cmb->clear();
    cmb->addItems(items);
    cmb->setCurrentIndex(-1);
}

// Replaces the text with the memo's signals blocked, so that loading is not announced as an edit.
void TexteMemo(QPlainTextEdit *m, const QString &texte)
{
    const QSignalBlocker bloque(m);
    m->setPlainText(texte);
}

} // namespace

// One shared set of hooks, created at the first call. The hooks are tested before each call in
// this form, so a hook that was not set simply does nothing.
TDaspaHooks &DaspaHooks()
{
    static TDaspaHooks hooks;
    return hooks;
}

// Creates the frame, the pages and the tabs, then lets one Build method fill each page. No pupil
// is known yet, so the form ends on TabChoisirEleve.
TFrmBulletinDASPA::TFrmBulletinDASPA(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinDASPA"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    lblBanniere = new QLabel(QStringLiteral("Bulletin DASPA"), this);
    lblBanniere->setObjectName(QStringLiteral("lblBanniere"));
    {
        QFont f = lblBanniere->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 6);
        lblBanniere->setFont(f);
        lblBanniere->setContentsMargins(8, 6, 8, 6);
        lblBanniere->setAutoFillBackground(true);
        QPalette pal = lblBanniere->palette();
        pal.setColor(QPalette::Window, QColor(0x2F, 0x55, 0x97));
        pal.setColor(QPalette::WindowText, Qt::white);
        lblBanniere->setPalette(pal);
    }
    racine->addWidget(lblBanniere);

    PanInfoEleveDetail = new QWidget(this);
    PanInfoEleveDetail->setObjectName(QStringLiteral("PanInfoEleveDetail"));
    auto *entete = new QHBoxLayout(PanInfoEleveDetail);
    ImagePhoto = new QLabel(PanInfoEleveDetail);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(60, 72);
    ImagePhoto->setScaledContents(true);
    entete->addWidget(ImagePhoto);
    auto *identite = new QVBoxLayout;
    lblNom = SectionDaspa(QString(), PanInfoEleveDetail);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblClasse = new QLabel(PanInfoEleveDetail);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblAge = new QLabel(PanInfoEleveDetail);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    identite->addWidget(lblNom);
    identite->addWidget(lblClasse);
    identite->addWidget(lblAge);
    entete->addLayout(identite, 1);
    racine->addWidget(PanInfoEleveDetail);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    racine->addWidget(Pages, 1);
    const auto page = [this](QWidget *&w, const char *nom) {
        w = new QWidget(Pages);
        w->setObjectName(QString::fromLatin1(nom));
        Pages->addWidget(w);
    };
    // The first seven pages stand in the same order as the tabs, because TabVueChange uses the tab
    // index directly as page index. TabChoisirEleve comes last, at index 7, and has no tab; a new
    // tab must keep that pairing.
    page(TabDiagnosticInitial, "TabDiagnosticInitial");
    page(TabDiagnosticInitial2, "TabDiagnosticInitial2");
    page(TabParcoursDASPA, "TabParcoursDASPA");
    page(TabCompetenceEvaluee, "TabCompetenceEvaluee");
    page(TabBulletinIntegration, "TabBulletinIntegration");
    page(TabCommentaires, "TabCommentaires");
    page(TabFinDeParcours, "TabFinDeParcours");
    page(TabChoisirEleve, "TabChoisirEleve");
    {
        auto *l = new QVBoxLayout(TabChoisirEleve);
        l->addStretch();
        auto *info = TitreDaspa(QStringLiteral("Information"), TabChoisirEleve);
        info->setAlignment(Qt::AlignCenter);
        auto *texte =
            new QLabel(QStringLiteral("Veuillez sélectionner un élève dans l'arborescence"), TabChoisirEleve);
        texte->setAlignment(Qt::AlignCenter);
        l->addWidget(info);
        l->addWidget(texte);
        l->addStretch();
    }

    TabVue = new QTabBar(this);
    TabVue->setObjectName(QStringLiteral("TabVue"));
    TabVue->setShape(QTabBar::RoundedSouth);
    for (const char *t :
         {"Diagnostic pédagogique", "Diagnostic pédagogique (2)", "Parcours en DASPA", "Compétences",
          "Bulletin d'intégration", "Commentaires de périodes", "Fin de parcours en DASPA"})
        TabVue->addTab(QString::fromUtf8(t));
    racine->addWidget(TabVue);
    // Connected after the tabs are added: the first addTab already selects tab 0 and would call
    // TabVueChange in the middle of the construction.
    connect(TabVue, &QTabBar::currentChanged, this, &TFrmBulletinDASPA::TabVueChange);

    // BuildCompetences creates PanWarning and lblAvertissement, so the Build methods have to run
    // before the warning is set below.
    BuildDiagnostic();
    BuildDiagnostic2();
    BuildParcours();
    BuildCompetences();
    BuildIntegration();
    BuildCommentaires();
    BuildFinParcours();

    // The pilot's warning only while the experimental card is off.
    lblAvertissement->setText(GlobalParams.DASPA_EXP ? QString() : kAvertissementPilote);
    PanWarning->setVisible(!lblAvertissement->text().isEmpty());
    Pages->setCurrentWidget(TabChoisirEleve);

    // Posted to the main window instead of being called directly. SelectionneEleve of this very
    // form is still running when it asks to go back, and undocking the form at that moment would
    // pull it away from under its own method.
    RetourEspace = [] {
        if (TFrmMain *main = TFrmMain::Instance())
            QMetaObject::invokeMethod(
                main, [main] { ReturnToTeacherModule(*main); }, Qt::QueuedConnection);
    };
}

TFrmBulletinDASPA::~TFrmBulletinDASPA() = default;

// Builds the first diagnostic page. The text fields are saved when they lose the focus; the radio
// buttons, the date and the grid save straight after a change.
void TFrmBulletinDASPA::BuildDiagnostic()
{
    auto *l = new QVBoxLayout(TabDiagnosticInitial);
    l->addWidget(TitreDaspa(QStringLiteral("DIAGNOSTIQUE PÉDAGOGIQUE INITIAL"), TabDiagnosticInitial));
    auto *date = new QHBoxLayout;
    date->addWidget(
        new QLabel(QStringLiteral("Date du diagnostic pédagogique initial :"), TabDiagnosticInitial));
    dtDiagnostic = DateDaspa(QStringLiteral("dtDiagnostic"), TabDiagnosticInitial);
    date->addWidget(dtDiagnostic);
    date->addStretch();
    l->addLayout(date);

    l->addWidget(SectionDaspa(QStringLiteral("Scolarisation antérieure"), TabDiagnosticInitial));
    auto *scol = new QHBoxLayout;
    scol->addWidget(
        new QLabel(QStringLiteral("L'élève a-t-il été scolarisé antérieurement ?"), TabDiagnosticInitial));
    rbOui = new QRadioButton(QStringLiteral("Oui"), TabDiagnosticInitial);
    rbOui->setObjectName(QStringLiteral("rbOui"));
    rbNon = new QRadioButton(QStringLiteral("Non"), TabDiagnosticInitial);
    rbNon->setObjectName(QStringLiteral("rbNon"));
    auto *groupe = new QButtonGroup(TabDiagnosticInitial);
    groupe->addButton(rbOui);
    groupe->addButton(rbNon);
    scol->addWidget(rbOui);
    scol->addWidget(rbNon);
    scol->addStretch();
    l->addLayout(scol);
    PanAncienneClasse = new QWidget(TabDiagnosticInitial);
    PanAncienneClasse->setObjectName(QStringLiteral("PanAncienneClasse"));
    auto *ancienne = new QHBoxLayout(PanAncienneClasse);
    ancienne->setContentsMargins(0, 0, 0, 0);
    ancienne->addWidget(
        new QLabel(QStringLiteral("Dérnière classe fréquentée (+ pays) :"), PanAncienneClasse));
    edDerniereClassePays = new QLineEdit(PanAncienneClasse);
    edDerniereClassePays->setObjectName(QStringLiteral("edDerniereClassePays"));
    LieAColonne(edDerniereClassePays, QStringLiteral("BULLETIN_DASPA"),
                QStringLiteral("DERNIERE_CLASSE_PAYS"));
    ancienne->addWidget(edDerniereClassePays, 1);
    PanAncienneClasse->hide();
    l->addWidget(PanAncienneClasse);
    // The signal is clicked and not toggled, because setChecked does not emit clicked: loading a
    // pupil therefore starts no save.
    connect(rbOui, &QRadioButton::clicked, this, [this] { rbOuiClick(); });
    connect(rbNon, &QRadioButton::clicked, this, [this] { rbNonClick(); });

    l->addWidget(SectionDaspa(QStringLiteral("Langue(s) de l'élève"), TabDiagnosticInitial));
    auto *langues = new QFormLayout;
    // Creates a language field, names it and ties it to its column of BULLETIN_DASPA in one go.
    const auto edit = [this](QLineEdit *&e, const char *nom, const char *colonne) {
        e = new QLineEdit(TabDiagnosticInitial);
        e->setObjectName(QString::fromLatin1(nom));
        LieAColonne(e, QStringLiteral("BULLETIN_DASPA"), QLatin1String(colonne));
    };
    edit(edLangue1, "edLangue1", "LANGUE1");
    edit(edLangueScolarisation, "edLangueScolarisation", "LANGUE_SCOLAR");
    edit(edAutreLangue, "edAutreLangue", "LANGUE_AUTRE");
    langues->addRow(QStringLiteral("Langue 1 :"), edLangue1);
    langues->addRow(QStringLiteral("Langue de scolarisation :"), edLangueScolarisation);
    langues->addRow(QStringLiteral("Autre(s) langue(s) :"), edAutreLangue);
    l->addLayout(langues);

    l->addWidget(SectionDaspa(QStringLiteral("Maitrise d'un code écrit"), TabDiagnosticInitial));
    // The order of these five questions is a contract: LoadDaspa and SaveDaspa reach the record
    // through arrays in the same order. A question moved here alone would be stored in the field
    // of another.
    grdMaitriseCodeEcrit = GrilleChoix(
        QStringLiteral("grdMaitriseCodeEcrit"),
        {QString(), QStringLiteral("Oui débutant"), QStringLiteral("Oui confirmé"), QStringLiteral("Non")},
        {QStringLiteral("L'élève est-il lecteur à partir d'un code à caractères non latins ?"),
         QStringLiteral("L'élève est-il lecteur à partir d'un code à caractères latins ?"),
         QStringLiteral("L'élève maitrise-t-il le geste graphique ?"),
         QStringLiteral("L'élève sait-il écrire en lettres script ?"),
         QStringLiteral("L'élève sait-il écrire en lettres cursives ?")},
        TabDiagnosticInitial);
    l->addWidget(grdMaitriseCodeEcrit);
    l->addStretch();

    // eventFilter recognises these fields by their address and saves the record on FocusOut. A new
    // field needs both this filter and a place in that test.
    for (QWidget *w : {static_cast<QWidget *>(edDerniereClassePays), static_cast<QWidget *>(edLangue1),
                       static_cast<QWidget *>(edLangueScolarisation), static_cast<QWidget *>(edAutreLangue)})
        w->installEventFilter(this);
    AllowDateNotGiven(dtDiagnostic, [this] { SaveDaspa(); });
    connect(grdMaitriseCodeEcrit, &QTableWidget::cellPressed, this,
            [this](int r, int c) { ChoiceGridPress(grdMaitriseCodeEcrit, r, c); });
}

// Builds the second diagnostic page: the level in French, two questions in mathematics, and four
// levels typed as free text.
void TFrmBulletinDASPA::BuildDiagnostic2()
{
    auto *l = new QVBoxLayout(TabDiagnosticInitial2);
    auto *titre = new QHBoxLayout;
    titre->addWidget(TitreDaspa(QStringLiteral("DIAGNOSTIQUE PÉDAGOGIQUE INITIAL"), TabDiagnosticInitial2));
    titre->addWidget(new QLabel(QStringLiteral("(page 2)"), TabDiagnosticInitial2));
    titre->addStretch();
    l->addLayout(titre);

    l->addWidget(SectionDaspa(QStringLiteral("Français"), TabDiagnosticInitial2));
    auto *niveau = new QLabel(QStringLiteral("Niveau estimé en français"), TabDiagnosticInitial2);
    niveau->setObjectName(QStringLiteral("lblNiveauEstimeFrancais"));
    {
        QFont f = niveau->font();
        f.setBold(true);
        niveau->setFont(f);
        niveau->setAlignment(Qt::AlignCenter);
        niveau->setAutoFillBackground(true);
        QPalette pal = niveau->palette();
        pal.setColor(QPalette::Window, kCouleurTitreDaspa);
        niveau->setPalette(pal);
    }
    l->addWidget(niveau);
    // Four skills and six levels, so each row holds six answers; LoadDaspa passes that 6 to
    // SetChoice. Here too the row order matches the arrays used for loading and saving.
    grdNiveauFrancais = GrilleChoix(
        QStringLiteral("grdNiveauFrancais"),
        {QStringLiteral("Habiletés de l'élève en ..."), QStringLiteral("N.F.\nDébutant\nabsolu"),
         QStringLiteral("A1.1\nDécouverte\nde la langue"), QStringLiteral("A1\nPremiers\napprentissages"),
         QStringLiteral("A1\nUtilisateur\nélémentaire"), QStringLiteral("B1\nAutonomie"),
         QStringLiteral("B2\nAutonomie +")},
        {QStringLiteral("réception orale"), QStringLiteral("production orale"),
         QStringLiteral("réception écrite"), QStringLiteral("production écrite")},
        TabDiagnosticInitial2);
    // The titles of this grid take up to three lines, so two more text lines are added to the
    // height GrilleChoix has set.
    grdNiveauFrancais->setFixedHeight(grdNiveauFrancais->height() +
                                      2 * grdNiveauFrancais->fontMetrics().height());
    l->addWidget(grdNiveauFrancais);

    l->addWidget(SectionDaspa(QStringLiteral("Mathématiques"), TabDiagnosticInitial2));
    grdMathematique = GrilleChoix(
        QStringLiteral("grdMathematique"),
        {QString(), QStringLiteral("Oui Débutant"), QStringLiteral("Oui confirmé"), QStringLiteral("Non")},
        {QStringLiteral("L'élève sait-il dénombrer ?"),
         QStringLiteral("L'élève sait-il calculer (opération de base) ?")},
        TabDiagnosticInitial2);
    l->addWidget(grdMathematique);
    // This grid is not made by GrilleChoix: its second column takes typed text, not ticks, and is
    // edited in place.
    grdHabileteMath = new QTableWidget(4, 2, TabDiagnosticInitial2);
    grdHabileteMath->setObjectName(QStringLiteral("grdHabileteMath"));
    grdHabileteMath->setHorizontalHeaderLabels(
        {QStringLiteral("Habiletés de l'élève en ..."),
         QStringLiteral("Niveau estimé\n(exprimé sous forme de classe ou N.E.)")});
    grdHabileteMath->verticalHeader()->hide();
    grdHabileteMath->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const QStringList habiletes = {QStringLiteral("Nombres et opérations"),
                                   QStringLiteral("Solides et figures"),
                                   QStringLiteral("Traitement de données"), QStringLiteral("Grandeurs")};
    for (int r = 0; r < 4; ++r) {
        auto *label = new QTableWidgetItem(habiletes[r]);
        // Neither selected nor edited.
        label->setFlags(Qt::ItemIsEnabled);
        label->setBackground(kCouleurTitreDaspa);
        grdHabileteMath->setItem(r, 0, label);
        grdHabileteMath->setItem(r, 1, new QTableWidgetItem);
    }
    grdHabileteMath->setEditTriggers(QAbstractItemView::AllEditTriggers);
    l->addWidget(grdHabileteMath);
    l->addStretch();

    connect(grdNiveauFrancais, &QTableWidget::cellPressed, this,
            [this](int r, int c) { ChoiceGridPress(grdNiveauFrancais, r, c); });
    connect(grdMathematique, &QTableWidget::cellPressed, this,
            [this](int r, int c) { ChoiceGridPress(grdMathematique, r, c); });
    // itemChanged is emitted for changes made by the program too. Column 0 is excluded, and
    // m_chargement covers the moment when VideGrille empties the grid for the next pupil.
    connect(grdHabileteMath, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 1 && !m_chargement)
            SaveDaspa();
    });
}

// Builds the pathway page: the entry date, the start period, the period of the school, and the
// list of integrations with its three buttons.
void TFrmBulletinDASPA::BuildParcours()
{
    auto *l = new QVBoxLayout(TabParcoursDASPA);
    l->addWidget(TitreDaspa(QStringLiteral("PARCOURS DASPA"), TabParcoursDASPA));
    auto *f = new QFormLayout;
    dtDateInscriptionDASPA = DateDaspa(QStringLiteral("dtDateInscriptionDASPA"), TabParcoursDASPA);
    f->addRow(QStringLiteral("Date d'inscription dans le dispositif DASPA :"), dtDateInscriptionDASPA);
    cmbPeriodeInitiale = new QComboBox(TabParcoursDASPA);
    cmbPeriodeInitiale->setObjectName(QStringLiteral("cmbPeriodeInitiale"));
    // The blank first entry makes the index equal to NUM_PERIODE_DEPART: 0 means none, and
    // "Période DASPA 3" stands at index 3.
    cmbPeriodeInitiale->addItem(QString());
    for (int n = 1; n <= kNbPeriodesFenDaspa; ++n)
        cmbPeriodeInitiale->addItem(QStringLiteral("Période DASPA ") + QString::number(n));
    f->addRow(QStringLiteral("Période DASPA de départ de l'élève lors de l'inscription dans l'école:"),
              cmbPeriodeInitiale);
    // Left empty here, because its entries depend on the periods of the school; LoadDaspa fills it
    // for each pupil.
    cmbListePeriodeDaspaEcole = new QComboBox(TabParcoursDASPA);
    cmbListePeriodeDaspaEcole->setObjectName(QStringLiteral("cmbListePeriodeDaspaEcole"));
    cmbListePeriodeDaspaEcole->setMinimumWidth(320);
    f->addRow(QStringLiteral("Date de début et de fin de la période DASPA dans l'école :"),
              cmbListePeriodeDaspaEcole);
    l->addLayout(f);

    l->addWidget(SectionDaspa(QStringLiteral("Intégration"), TabParcoursDASPA));
    grdIntegration = new QTableWidget(0, 4, TabParcoursDASPA);
    grdIntegration->setObjectName(QStringLiteral("grdIntegration"));
    grdIntegration->setHorizontalHeaderLabels({QStringLiteral("Date de début"), QStringLiteral("Date de fin"),
                                               QStringLiteral("Classe d'intégration"),
                                               QStringLiteral("Cours et nombre de périodes")});
    grdIntegration->verticalHeader()->hide();
    grdIntegration->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdIntegration->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdIntegration->horizontalHeader()->setStretchLastSection(true);
    grdIntegration->setColumnWidth(0, 110);
    grdIntegration->setColumnWidth(1, 110);
    grdIntegration->setColumnWidth(2, 160);
    grdIntegration->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #E0E0E0; }"));
    l->addWidget(grdIntegration, 1);
    auto *boutons = new QHBoxLayout;
    const auto bouton = [this, boutons](QPushButton *&b, const char *nom, const QString &texte) {
        b = new QPushButton(texte, TabParcoursDASPA);
        b->setObjectName(QString::fromLatin1(nom));
        boutons->addWidget(b);
    };
    bouton(Button1, "Button1", QStringLiteral("Ajouter une intégration"));
    bouton(Button2, "Button2", QStringLiteral("Modifier une intégration"));
    bouton(Button3, "Button3", QStringLiteral("Supprimer une intégration"));
    boutons->addStretch();
    l->addLayout(boutons);

    AllowDateNotGiven(dtDateInscriptionDASPA, [this] { SaveDaspa(); });
    // currentIndexChanged also reports changes made by the program. Both handlers therefore return
    // while m_chargement is set, and the code that changes these lists blocks their signals.
    connect(cmbPeriodeInitiale, &QComboBox::currentIndexChanged, this,
            [this] { cmbPeriodeInitialeChange(); });
    connect(cmbListePeriodeDaspaEcole, &QComboBox::currentIndexChanged, this,
            [this] { cmbListePeriodeDaspaEcoleChange(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// Builds the page with the competence tree, its toolbar, the warning, and the two memos for the
// subject line. The tree gets its columns later, in BuildCompetenceColumns.
void TFrmBulletinDASPA::BuildCompetences()
{
    auto *l = new QVBoxLayout(TabCompetenceEvaluee);
    l->addWidget(TitreDaspa(QStringLiteral("COMPÉTENCES ÉVALUÉES"), TabCompetenceEvaluee));
    auto *barre = new QHBoxLayout;
    btnAjouteCompetence = new QToolButton(TabCompetenceEvaluee);
    btnAjouteCompetence->setObjectName(QStringLiteral("btnAjouteCompetence"));
    btnAjouteCompetence->setText(QStringLiteral("Ajoute des compétences"));
    btnAjouteCompetence->setToolTip(
        QStringLiteral("Ajoute une ou plusieurs compétences à l'élève ou à la classe"));
    btnSupprimeCompetence = new QToolButton(TabCompetenceEvaluee);
    btnSupprimeCompetence->setObjectName(QStringLiteral("btnSupprimeCompetence"));
    btnSupprimeCompetence->setText(QStringLiteral("Supprime la compétence"));
    btnSupprimeCompetence->setToolTip(
        QStringLiteral("Supprimer pour l'élève actuel la compétence sélectionnée"));
    cmbPeriode = new QComboBox(TabCompetenceEvaluee);
    cmbPeriode->setObjectName(QStringLiteral("cmbPeriode"));
    cmbPeriode->setMinimumWidth(300);
    barre->addWidget(btnAjouteCompetence);
    barre->addWidget(btnSupprimeCompetence);
    barre->addWidget(cmbPeriode);
    PanWarning = new QWidget(TabCompetenceEvaluee);
    PanWarning->setObjectName(QStringLiteral("PanWarning"));
    auto *avert = new QHBoxLayout(PanWarning);
    avert->setContentsMargins(4, 0, 4, 0);
    lblAvertissement = new QLabel(PanWarning);
    lblAvertissement->setObjectName(QStringLiteral("lblAvertissement"));
    lblAvertissement->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    lblAvertissement->setWordWrap(true);
    avert->addWidget(lblAvertissement);
    barre->addWidget(PanWarning, 1);
    l->addLayout(barre);

    // A model without rows: it only gives the separate header above the tree its two titles.
    m_modeleEntete = new QStandardItemModel(0, 2, this);
    m_modeleEntete->setHorizontalHeaderLabels(
        {QStringLiteral("Elèves / Compétences"), QStringLiteral("Période 1")});
    // A second header above the tree's own one. Its second section is 5 * 26 = 130 pixels wide, so
    // that it spans the five result columns of 26 pixels each.
    headPIA = new QHeaderView(Qt::Horizontal, TabCompetenceEvaluee);
    headPIA->setObjectName(QStringLiteral("headPIA"));
    headPIA->setModel(m_modeleEntete);
    headPIA->setSectionResizeMode(QHeaderView::Fixed);
    headPIA->setDefaultAlignment(Qt::AlignCenter);
    headPIA->setStretchLastSection(false);
    headPIA->setFixedHeight(headPIA->fontMetrics().height() + 8);
    headPIA->resizeSection(0, 450);
    headPIA->resizeSection(1, 5 * 26);
    l->addWidget(headPIA);
    TreePIA = new QTreeWidget(TabCompetenceEvaluee);
    TreePIA->setObjectName(QStringLiteral("TreePIA"));
    TreePIA->setRootIsDecorated(false);
    TreePIA->setIndentation(8);
    TreePIA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreePIA->setItemDelegate(new DelegueDaspa(true, TreePIA));
    // Zero columns mark the tree as not set up; BuildCompetenceColumns creates the titles and
    // widths when it finds at most one column.
    TreePIA->setColumnCount(0);
    TreePIA->header()->setStretchLastSection(false);
    // The filter passes key presses on to TreePIAKeyDown, where Delete erases a result.
    TreePIA->installEventFilter(this);
    l->addWidget(TreePIA, 1);
    connect(TreePIA, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int colonne) { TreePIAMouseUp(item, colonne); });

    // Holds the successes and the recommendations of one subject. They belong to the subject line
    // of the report card, not to a single competence.
    PanDetailPIA = new QWidget(TabCompetenceEvaluee);
    PanDetailPIA->setObjectName(QStringLiteral("PanDetailPIA"));
    auto *detail = new QVBoxLayout(PanDetailPIA);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(SectionDaspa(QStringLiteral("  Réussites et recommandations"), PanDetailPIA));
    auto *memos = new QHBoxLayout;
    memReussite =
        MemoDaspa(QStringLiteral("memReussite"), PanDetailPIA, "BULLETIN_ELEVE_MATIERE", "REUSSITES");
    memRecommandations = MemoDaspa(QStringLiteral("memRecommandations"), PanDetailPIA,
                                   "BULLETIN_ELEVE_MATIERE", "RECOMMANDATIONS");
    memReussite->setFixedHeight(90);
    memRecommandations->setFixedHeight(90);
    memos->addWidget(memReussite);
    memos->addWidget(memRecommandations);
    detail->addLayout(memos);
    l->addWidget(PanDetailPIA);
    memReussite->installEventFilter(this);
    memRecommandations->installEventFilter(this);

    connect(btnAjouteCompetence, &QToolButton::clicked, this, [this] { btnAjouteCompetenceClick(); });
    connect(btnSupprimeCompetence, &QToolButton::clicked, this, [this] { btnSupprimeCompetenceClick(); });
    connect(cmbPeriode, &QComboBox::currentIndexChanged, this, [this] { cmbPeriodeChange(); });
}

// Builds the read-only table of the integration results; FillIntegrationResults fills it for the
// period chosen in cmbPeriode3.
void TFrmBulletinDASPA::BuildIntegration()
{
    auto *l = new QVBoxLayout(TabBulletinIntegration);
    l->addWidget(TitreDaspa(QStringLiteral("Intégration"), TabBulletinIntegration));
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(
        SectionDaspa(QStringLiteral("Bulletin de la/des classes d'intégration"), TabBulletinIntegration));
    cmbPeriode3 = new QComboBox(TabBulletinIntegration);
    cmbPeriode3->setObjectName(QStringLiteral("cmbPeriode3"));
    cmbPeriode3->setMinimumWidth(300);
    ligne->addWidget(cmbPeriode3);
    ligne->addStretch();
    l->addLayout(ligne);
    grdPointsIntegration = new QTableWidget(0, 5, TabBulletinIntegration);
    grdPointsIntegration->setObjectName(QStringLiteral("grdPointsIntegration"));
    grdPointsIntegration->setHorizontalHeaderLabels(
        {QStringLiteral("Discipline"), QStringLiteral("Professeur"),
         QStringLiteral("Classe d'intégration (nombres de périodes)"), QStringLiteral("Résultats"),
         QStringLiteral("Commentaires")});
    grdPointsIntegration->verticalHeader()->hide();
    grdPointsIntegration->verticalHeader()->setDefaultSectionSize(42);
    grdPointsIntegration->horizontalHeader()->setFixedHeight(30);
    grdPointsIntegration->setWordWrap(true);
    grdPointsIntegration->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int largeurs[] = {100, 100, 165, 64, 469};
    for (int c = 0; c < 5; ++c)
        grdPointsIntegration->setColumnWidth(c, largeurs[c]);
    l->addWidget(grdPointsIntegration, 1);
    connect(cmbPeriode3, &QComboBox::currentIndexChanged, this, [this] { cmbPeriode3Change(); });
}

// Builds the page of the period comments. The four memos are loaded, compared and saved together
// by LoadPeriodComments and SavePeriodComments.
void TFrmBulletinDASPA::BuildCommentaires()
{
    auto *l = new QVBoxLayout(TabCommentaires);
    l->addWidget(TitreDaspa(QStringLiteral("COMMENTAIRES DE PÉRIODES"), TabCommentaires));
    cmbPeriode2 = new QComboBox(TabCommentaires);
    cmbPeriode2->setObjectName(QStringLiteral("cmbPeriode2"));
    cmbPeriode2->setMinimumWidth(300);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(cmbPeriode2);
    ligne->addStretch();
    l->addLayout(ligne);
    l->addWidget(SectionDaspa(QStringLiteral("COMPORTEMENT GÉNÉRAL"), TabCommentaires));
    auto *f = new QFormLayout;
    // The individual behaviour is kept in REMARQUES_EDUCATEUR, whose name does not say so; the
    // next two memos have columns named after them.
    memComportementIndividuel = MemoDaspa(QStringLiteral("memComportementIndividuel"), TabCommentaires,
                                          "BULLETIN_ELEVE_PERIODE", "REMARQUES_EDUCATEUR");
    memComportementRelationnel = MemoDaspa(QStringLiteral("memComportementRelationnel"), TabCommentaires,
                                           "BULLETIN_ELEVE_PERIODE", "COMPORTEMENT_RELATIONNEL");
    memComportementApprentissage = MemoDaspa(QStringLiteral("memComportementApprentissage"), TabCommentaires,
                                             "BULLETIN_ELEVE_PERIODE", "COMPORTEMENT_APPRENTISSAGE");
    f->addRow(QStringLiteral("Comportement individuel  :"), memComportementIndividuel);
    f->addRow(QStringLiteral("Comportement relationnel :"), memComportementRelationnel);
    f->addRow(QStringLiteral("Comportement face aux apprentissages :"), memComportementApprentissage);
    l->addLayout(f);
    l->addWidget(SectionDaspa(QStringLiteral("RECOMMANDATIONS DU CONSEIL DE CLASSE"), TabCommentaires));
    // The DASPA report keeps the titular's comment to its first column.
    memConseilClasse = MemoDaspa(QStringLiteral("memConseilClasse"), TabCommentaires,
                                 "BULLETIN_ELEVE_PERIODE", "COMMENTAIRE_TITULAIRE1");
    l->addWidget(memConseilClasse);
    for (QPlainTextEdit *m : {memComportementIndividuel, memComportementRelationnel,
                              memComportementApprentissage, memConseilClasse})
        m->installEventFilter(this);
    connect(cmbPeriode2, &QComboBox::currentIndexChanged, this, [this] { cmbPeriode2Change(); });
}

// Builds the page on the end of the pathway. Its fields belong to the same record as the
// diagnostic pages, so SaveDaspa stores them all together.
void TFrmBulletinDASPA::BuildFinParcours()
{
    auto *l = new QVBoxLayout(TabFinDeParcours);
    l->addWidget(TitreDaspa(QStringLiteral("FIN DE PARCOURS EN DASPA"), TabFinDeParcours));
    l->addWidget(
        new QLabel(QStringLiteral("Niveau d'études attribué (année d'études + forme(s) et section(s)):"),
                   TabFinDeParcours));
    memNiveauAttribue = MemoDaspa(QStringLiteral("memNiveauAttribue"), TabFinDeParcours, "BULLETIN_DASPA",
                                  "NIVEAU_ETUDE_ATTRIBUE");
    l->addWidget(memNiveauAttribue);
    auto *date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("Date de sortie du dispositif :"), TabFinDeParcours));
    dtDateSortieDispositif = DateDaspa(QStringLiteral("dtDateSortieDispositif"), TabFinDeParcours);
    date->addWidget(dtDateSortieDispositif);
    date->addStretch();
    l->addLayout(date);
    auto *decision = new QHBoxLayout;
    decision->addWidget(
        new QLabel(QStringLiteral("Décision de sortie du dispositif par  :"), TabFinDeParcours));
    rbConseilIntegration = new QRadioButton(QStringLiteral("Conseil d'intégration"), TabFinDeParcours);
    rbConseilIntegration->setObjectName(QStringLiteral("rbConseilIntegration"));
    rbEquivalence = new QRadioButton(QStringLiteral("Equivalence"), TabFinDeParcours);
    rbEquivalence->setObjectName(QStringLiteral("rbEquivalence"));
    // The group makes the two decisions exclude each other. ClearPupilRecord looks for it to be
    // able to uncheck both.
    auto *groupe = new QButtonGroup(TabFinDeParcours);
    groupe->addButton(rbConseilIntegration);
    groupe->addButton(rbEquivalence);
    decision->addWidget(rbConseilIntegration);
    decision->addWidget(rbEquivalence);
    decision->addStretch();
    l->addLayout(decision);
    l->addWidget(
        new QLabel(QStringLiteral("Avis non contraignant du Conseil de classe :"), TabFinDeParcours));
    memAvisConseilClasse = MemoDaspa(QStringLiteral("memAvisConseilClasse"), TabFinDeParcours,
                                     "BULLETIN_DASPA", "AVIS_CONSEIL_CLASSE");
    l->addWidget(memAvisConseilClasse);
    l->addWidget(
        new QLabel(QStringLiteral("Réussite à une épreuve certificative externe :"), TabFinDeParcours));
    memEpreuveCertificative = MemoDaspa(QStringLiteral("memEpreuveCertificative"), TabFinDeParcours,
                                        "BULLETIN_DASPA", "REUSSITE_EPREUVE");
    l->addWidget(memEpreuveCertificative);
    for (QPlainTextEdit *m : {memNiveauAttribue, memAvisConseilClasse, memEpreuveCertificative})
        m->installEventFilter(this);
    AllowDateNotGiven(dtDateSortieDispositif, [this] { SaveDaspa(); });
    connect(rbConseilIntegration, &QRadioButton::clicked, this, [this] { SaveDaspa(); });
    connect(rbEquivalence, &QRadioButton::clicked, this, [this] { SaveDaspa(); });
}

// --- opening and selection ---------------------------------------------------

void TFrmBulletinDASPA::InitForPupil(TEcole *ecole, bool teacherMode, TProfesseur *professeur,
                                     TMatiere *matiere, TEleve *eleve)
{
    // The context is complete before SelectionneEleve is called below, since that method already
    // reads the mode, the teacher and the subject.
    m_ecole = ecole;
    PrendMatiere(matiere);
    m_professeur = professeur;
    m_modeProfesseur = teacherMode;
    QStringList items;
    for (int n = 1; n <= kNbPeriodesFenDaspa; ++n)
        items << QStringLiteral("Période DASPA ") + QString::number(n);
    // Plain names for the time without a pupil; LoadDaspa replaces them by the labels of the
    // pupil's periods.
    ListePeriodes(cmbPeriode, items);
    if (teacherMode && eleve) {
        if (Pages->currentWidget() == TabChoisirEleve) {
            // The tab signal is blocked because no pupil is set yet: TabVueChange would answer by
            // going back to TabChoisirEleve. The page is chosen by hand instead, index 3 being the
            // competences.
            const QSignalBlocker bloque(TabVue);
            TabVue->setCurrentIndex(3);
            Pages->setCurrentWidget(TabCompetenceEvaluee);
        }
        SelectionneEleve(eleve);
    }
    // Adding and removing competences is offered to teachers only; staff can look at the tree with
    // both buttons greyed out.
    btnAjouteCompetence->setEnabled(teacherMode);
    btnSupprimeCompetence->setEnabled(teacherMode);
}

// Splits the entry in two when its Id is -1 and it has a MatiereEnfant: that child becomes the
// working subject, and the entry itself is kept in m_matiereSecondaire for the adding of
// competences. Any other entry, null included, is taken as it is.
void TFrmBulletinDASPA::PrendMatiere(TMatiere *matiere)
{
    // A subject entry of the teacher tree that stands for a real subject.
    if (matiere && matiere->Id == -1 && matiere->MatiereEnfant) {
        m_matiere = matiere->MatiereEnfant;
        m_matiereSecondaire = matiere;
    } else {
        m_matiere = matiere;
        m_matiereSecondaire = nullptr;
    }
}

// Receives the messages of the main window. The dynamic cast lets custom events of another class
// pass on to the base class.
void TFrmBulletinDASPA::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m) {
        QWidget::customEvent(event);
        return;
    }
    switch (m->Message()) {
    case MSG_ELEVE_SELECTIONNE:
        // The error is shown here, because an exception must not leave an event handler and run
        // through Qt's event loop.
        try {
            SelectionneEleve(m->WParamAs<TEleve>());
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
        break;
    case MSG_ARBRES_RECONSTRUITS:
        OublieSelection();
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        // Printing is left to the hook, which gets the form and the message and can tell the two
        // print messages apart.
        if (DaspaHooks().Impression)
            DaspaHooks().Impression(*this, *m);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmBulletinDASPA::OublieSelection()
{
    // The main window rebuilt its trees: every object is another one now.
    m_ecole = nullptr;
    // Both pupil pointers are dropped without a release call, so that the next SelectionneEleve
    // does not touch an object of the old trees. While m_eleve is null, SaveDaspa and the other
    // handlers return at once.
    m_eleve = nullptr;
    m_elevePrecedent = nullptr;
    m_classe = nullptr;
    m_matiere = nullptr;
    m_matiereSecondaire = nullptr;
    m_matiereChoisie = nullptr;
    m_professeur = nullptr;
    // The school is taken again from the main window, since the next pupil will be loaded with it.
    if (TFrmMain *main = TFrmMain::Instance())
        m_ecole = main->Ecole();
}

// Changes the pupil, or goes back to the prompt page for null. The loading steps at the end depend
// on each other and must keep their order.
void TFrmBulletinDASPA::SelectionneEleve(TEleve *eleve)
{
    m_eleve = eleve;
    m_classe = eleve ? eleve->Classe : nullptr;
    // A subject chosen in the tree belongs to the former pupil's display, so it is forgotten
    // before anything is loaded.
    m_matiereChoisie = nullptr;
    grdPointsIntegration->setRowCount(0);
    // The report card and results of the former pupil are freed. Selecting the same pupil again
    // keeps them.
    if (m_elevePrecedent && m_elevePrecedent != eleve) {
        m_elevePrecedent->ReleaseBulletins();
        m_elevePrecedent->ReleaseCompetencesEleve();
    }
    m_elevePrecedent = eleve;
    if (!eleve) {
        Pages->setCurrentWidget(TabChoisirEleve);
        return;
    }
    // With this setting a teacher who picks a pupil outside the DASPA classes is sent back to the
    // teacher module. m_eleve is cleared first, so no handler works on that pupil while the return
    // is still waiting in the event queue.
    if (m_modeProfesseur && GlobalParams.OLDBULPROF == 4 && !eleve->IsCodeClasseDASPA()) {
        m_eleve = nullptr;
        if (RetourEspace)
            RetourEspace();
        return;
    }
    // A null entry in GlobalVar leaves the subject or the teacher given to InitForPupil in place.
    if (GlobalParams.OLDBULPROF == 4 && m_modeProfesseur) {
        // The subject and teacher nodes above the pupil in the main tree.
        if (GlobalVar.MatiereSelectionnee)
            PrendMatiere(GlobalVar.MatiereSelectionnee);
        if (GlobalVar.ProfesseurSelectionne)
            m_professeur = GlobalVar.ProfesseurSelectionne;
    }
    // LoadDaspa rebuilds the period lists, and EnsureReportCard creates the card that the tree,
    // the comments and the results read. SelectCurrentPeriod follows, because it needs both.
    ShowPupilHeader();
    LoadDaspa();
    EnsureReportCard();
    BuildCompetenceColumns();
    LoadPeriodComments();
    LoadSubjectResults();
    SelectCurrentPeriod();
    // SelectCurrentPeriod can return before it refreshes anything, for instance without a report
    // card, so the read-only states are set again here. The teacher's rights come last, as they
    // add to the comment state.
    UpdateResultsReadOnly();
    UpdateCommentsReadOnly();
    ApplyTeacherRestrictions();
}

void TFrmBulletinDASPA::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    PrepareForm();
}

// Runs at each showing of the form. With a pupil loaded only the warning is refreshed; without one
// the two dates are reset and the prompt page returns.
void TFrmBulletinDASPA::PrepareForm()
{
    PanWarning->setVisible(!lblAvertissement->text().isEmpty());
    if (!m_eleve) {
        SetPickerDate(dtDiagnostic, 0);
        SetPickerDate(dtDateSortieDispositif, 0);
        Pages->setCurrentWidget(TabChoisirEleve);
    }
}

// Shows the page of the chosen tab, or the prompt as long as there is no pupil, whichever tab is
// clicked. A tab index of -1 also leads to the prompt.
void TFrmBulletinDASPA::TabVueChange(int index)
{
    if (m_eleve && index >= 0)
        Pages->setCurrentIndex(index);
    else
        Pages->setCurrentWidget(TabChoisirEleve);
}

// Applies the current tab once a pupil has arrived, as no tab signal comes at that moment.
void TFrmBulletinDASPA::MontrePage()
{
    TabVueChange(TabVue->currentIndex());
}

// Fills the photo, name, class and age. It uses m_eleve without a test and is called only after
// SelectionneEleve has ruled out null.
void TFrmBulletinDASPA::ShowPupilHeader()
{
    QImage photo;
    // Without a usable photo the label is cleared, otherwise the face of the former pupil would
    // stay beside the new name.
    if (m_eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(photo));
    else
        ImagePhoto->clear();
    lblNom->setText(m_eleve->GetNomMajuscule() + QLatin1Char(' ') + m_eleve->PRENOM);
    // A pupil without a class object still shows the class code stored with the pupil.
    lblClasse->setText(m_classe ? m_classe->GetLibelle() : m_eleve->CLASSE_CODE);
    QString age = QString::number(m_eleve->GetAge()) + QStringLiteral(" ans");
    // Up to level 2 the birth date is added in brackets, with "née" for F and "né" for any other
    // value; above that level only the age is shown.
    if (m_eleve->GetEtude().NIVEAU <= 2)
        age += (m_eleve->GetInfo().SEXE_TYPE == QLatin1String("F") ? QStringLiteral(" (née le ")
                                                                   : QStringLiteral(" (né le ")) +
               FormatDateShort(m_eleve->NAISSANCE_DATE) + QLatin1Char(')');
    lblAge->setText(age);
}

// Makes sure the pupil has a report card. The inner handler creates one only when it is reported
// missing; the outer one shows any other failure, or a failed creation, and loading goes on.
void TFrmBulletinDASPA::EnsureReportCard()
{
    try {
        try {
            m_eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            m_eleve->CreeBulletin();
        }
    } catch (const Exception &e) {
        // The DASPA record stays usable; the tabs of the report card stay empty.
        ShowError(e.Message());
    }
    // The period is deselected silently; SelectCurrentPeriod chooses the new one a little later
    // and then refreshes the tabs once.
    const QSignalBlocker bloque(cmbPeriode);
    cmbPeriode->setCurrentIndex(-1);
}

// --- the pupil's record ------------------------------------------------------

void TFrmBulletinDASPA::ClearPupilRecord()
{
    SetPickerDate(dtDiagnostic, 0);
    // Qt does not let the checked button of an exclusive set be unchecked, so exclusivity is
    // lifted around setChecked(false). Signals are blocked so that emptying the form tells nobody.
    for (QRadioButton *r : {rbOui, rbNon, rbConseilIntegration, rbEquivalence}) {
        const QSignalBlocker bloque(r);
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // The button groups keep one checked: take them out while clearing.
    for (QRadioButton *r : {rbOui, rbNon, rbConseilIntegration, rbEquivalence})
        if (QButtonGroup *g = r->group()) {
            g->setExclusive(false);
            r->setChecked(false);
            g->setExclusive(true);
        }
    // Clearing these fields starts no save, as they are saved when they lose the focus and not
    // when their text changes.
    for (QLineEdit *e : {edDerniereClassePays, edLangue1, edLangueScolarisation, edAutreLangue})
        e->clear();
    PanAncienneClasse->hide();
    for (QTableWidget *g : {grdMaitriseCodeEcrit, grdNiveauFrancais, grdMathematique, grdHabileteMath})
        VideGrille(g);
    for (QPlainTextEdit *m : {memNiveauAttribue, memAvisConseilClasse, memEpreuveCertificative})
        TexteMemo(m, QString());
    SetPickerDate(dtDateSortieDispositif, 0);
}

// Shows the stored record in the widgets. It runs for a new pupil, after a change of the school
// period, and after a refused save to bring back the stored values.
void TFrmBulletinDASPA::LoadDaspa()
{
    if (!m_eleve)
        return;
    m_chargement = true;
    // The destructor resets the flag on every way out, including the early return further down and
    // an exception. A flag left set would silently stop all later saves.
    struct Fin
    {
        bool &drapeau;
        ~Fin() { drapeau = false; }
    } fin{m_chargement};
    // Emptying first matters for the radio buttons: a stored 0 checks neither, and the answer of
    // the former pupil must not remain.
    ClearPupilRecord();
    const TDetailDASPA *c = m_eleve->GetBulletinDASPA()->GetDetail();
    // Staff who come from the prompt page land on the page of the current tab. In teacher mode
    // InitForPupil has already chosen the page.
    if (Pages->currentWidget() == TabChoisirEleve && !m_modeProfesseur)
        MontrePage();

    SetPickerDate(dtDiagnostic, c->DATE_DIAGNOSTIC.Value());
    {
        // 1 means yes and 2 means no; any other value leaves both unchecked. SaveDaspa writes the
        // same codes, with 0 for no answer.
        const QSignalBlocker a(rbOui), b(rbNon);
        rbOui->setChecked(c->FLG_SCOLARITE_ANTERIEURE == 1);
        rbNon->setChecked(c->FLG_SCOLARITE_ANTERIEURE == 2);
    }
    PanAncienneClasse->setVisible(c->FLG_SCOLARITE_ANTERIEURE == 1);
    edDerniereClassePays->setText(c->DERNIERE_CLASSE_PAYS);
    edLangue1->setText(c->LANGUE1);
    edLangueScolarisation->setText(c->LANGUE_SCOLAR);
    edAutreLangue->setText(c->LANGUE_AUTRE);

    // Listed in the order of the grid rows, and SaveDaspa has the same list; the two and the
    // questions in BuildDiagnostic must change together.
    const int code[] = {c->NIVEAU_LECT_CARAC_NON_LATIN, c->NIVEAU_LECT_CARAC_LATIN,
                        c->NIVEAU_MAITRISE_GEST_GRAPH, c->NIVEAU_ECRIT_SCRIPT, c->NIVEAU_ECRIT_CURSIVE};
    // SetChoice turns the stored number into one text per answer column. The second argument is
    // the number of answers, 3 here and 6 for French.
    for (int r = 0; r < 5; ++r)
        EcritChoix(grdMaitriseCodeEcrit, r, BulletinDaspa::SetChoice(code[r], 3));
    const int francais[] = {c->NIVEAU_FRANCAIS_RECEPT_ORALE, c->NIVEAU_FRANCAIS_PRODUCT_ORALE,
                            c->NIVEAU_FRANCAIS_RECEPT_ECRIT, c->NIVEAU_FRANCAIS_PRODUCT_ECRITE};
    for (int r = 0; r < 4; ++r)
        EcritChoix(grdNiveauFrancais, r, BulletinDaspa::SetChoice(francais[r], 6));
    EcritChoix(grdMathematique, 0, BulletinDaspa::SetChoice(c->NIVEAU_MATH_DENOMBRER, 3));
    EcritChoix(grdMathematique, 1, BulletinDaspa::SetChoice(c->NIVEAU_MATH_CALCULER, 3));
    {
        // Blocked because each setText would emit itemChanged, which is connected to a save.
        const QSignalBlocker bloque(grdHabileteMath);
        const QString habiletes[] = {c->HABILETE_MATH_NOMBRE, c->HABILETE_MATH_SOLIDE,
                                     c->HABILETE_MATH_TRAIT_DONNEES, c->HABILETE_MATH_GRANDEUR};
        for (int r = 0; r < 4; ++r)
            grdHabileteMath->item(r, 1)->setText(habiletes[r]);
    }

    FillIntegrationGrid();

    SetPickerDate(dtDateInscriptionDASPA, c->DATE_ENTREE_DASPA.Value());
    {
        // The bound keeps the index within the entries 0 to 6 of the list, even for a stored
        // number outside that range.
        const QSignalBlocker bloque(cmbPeriodeInitiale);
        cmbPeriodeInitiale->setCurrentIndex(qBound(0, c->NUM_PERIODE_DEPART, kNbPeriodesFenDaspa));
    }

    // The end of the pathway is shown whatever the periods: a save copies
    // every field back.
    {
        const QSignalBlocker a(rbConseilIntegration), b(rbEquivalence);
        rbConseilIntegration->setChecked(c->DECISION_SORTIE == 1);
        rbEquivalence->setChecked(c->DECISION_SORTIE == 2);
    }
    TexteMemo(memNiveauAttribue, c->NIVEAU_ETUDE_ATTRIBUE);
    TexteMemo(memAvisConseilClasse, c->AVIS_CONSEIL_CLASSE);
    TexteMemo(memEpreuveCertificative, c->REUSSITE_EPREUVE);
    SetPickerDate(dtDateSortieDispositif, c->DATE_SORTIE_DASPA.Value());

    TPeriodeDaspa periodes[6];
    try {
        // The record itself is already on screen at this point. If the periods of the school
        // cannot be read, only the lists and the tree below are left as they were.
        m_ecole->ChargePeriodesDaspa(periodes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    {
        // Filling the list and setting its index would otherwise look like the user's choice of
        // another period.
        const QSignalBlocker bloque(cmbListePeriodeDaspaEcole);
        cmbListePeriodeDaspaEcole->clear();
        cmbListePeriodeDaspaEcole->addItems(BulletinDaspa::LibellesPeriodesEcole(periodes));
        cmbListePeriodeDaspaEcole->setCurrentIndex(BulletinDaspa::IndexPeriodeEcole(*c, periodes));
    }
    const QStringList libelles = BulletinDaspa::LibellesPeriodesDaspa(*c, periodes);
    // ListePeriodes drops the selection, so the index is noted before and put back in all three
    // lists: someone working in the third period, index 2, stays there after a reload.
    const int choisi = cmbPeriode->currentIndex();
    for (QComboBox *cmb : {cmbPeriode, cmbPeriode2, cmbPeriode3}) {
        ListePeriodes(cmb, libelles);
        const QSignalBlocker bloque(cmb);
        cmb->setCurrentIndex(choisi);
    }
    // Comes after the index has been put back, because a warning takes the selection of cmbPeriode
    // away again.
    UpdatePeriodWarning(*c);
    bool lie = false;
    // Looks for at least one DASPA period that is linked to a school year; a year of 0 counts as
    // not linked.
    for (const TPlaceDaspa &p : c->P)
        lie = lie || p.Annee != 0;
    // The tree and its memos need both a start period and a link, as the results are looked up
    // through them.
    const bool montre = c->NUM_PERIODE_DEPART != 0 && lie;
    TreePIA->setVisible(montre);
    headPIA->setVisible(montre);
    PanDetailPIA->setVisible(montre);
}

// Shows the warning for a record whose periods do not allow evaluation yet. Such a record also
// loses the selected period and has cmbPeriode disabled, which SelectCurrentPeriod takes as a sign
// not to choose one. An empty text undoes all that.
void TFrmBulletinDASPA::UpdatePeriodWarning(const TDetailDASPA &carte)
{
    const QString texte = BulletinDaspa::AvertissementPeriode(carte);
    lblAvertissement->setText(texte);
    PanWarning->setVisible(!texte.isEmpty());
    if (!texte.isEmpty()) {
        const QSignalBlocker bloque(cmbPeriode);
        cmbPeriode->setCurrentIndex(-1);
    }
    cmbPeriode->setEnabled(texte.isEmpty());
}

// Copies the widgets into the record and stores it. All the fields are read each time, whichever
// one was changed, so the widgets must hold the complete record before the first save.
void TFrmBulletinDASPA::SaveDaspa()
{
    // The second test stops the saves that loading would start, when half of the widgets still
    // show the former pupil.
    if (!m_eleve || m_chargement)
        return;
    TBulletinDASPA *bulletin = m_eleve->GetBulletinDASPA();
    // Works on a copy that starts from the stored values. Fields without a widget are kept, and a
    // failed save leaves the stored record untouched by this method.
    TDetailDASPA v = *bulletin->GetDetail();
    v.DATE_DIAGNOSTIC = TDateTime(PickerDate(dtDiagnostic));
    v.FLG_SCOLARITE_ANTERIEURE = rbOui->isChecked() ? 1 : rbNon->isChecked() ? 2 : 0;
    v.DERNIERE_CLASSE_PAYS = edDerniereClassePays->text();
    v.LANGUE1 = edLangue1->text();
    v.LANGUE_SCOLAR = edLangueScolarisation->text();
    v.LANGUE_AUTRE = edAutreLangue->text();
    // Pointers to members let one loop fill five fields. Entry r belongs to row r of the grid, in
    // the same order as in LoadDaspa.
    int TDetailDASPA::*const code[] = {
        &TDetailDASPA::NIVEAU_LECT_CARAC_NON_LATIN, &TDetailDASPA::NIVEAU_LECT_CARAC_LATIN,
        &TDetailDASPA::NIVEAU_MAITRISE_GEST_GRAPH, &TDetailDASPA::NIVEAU_ECRIT_SCRIPT,
        &TDetailDASPA::NIVEAU_ECRIT_CURSIVE};
    // GetChoice does the reverse of SetChoice and makes one number out of the ticks of a row.
    for (int r = 0; r < 5; ++r)
        v.*code[r] = BulletinDaspa::GetChoice(CellulesChoix(grdMaitriseCodeEcrit, r));
    int TDetailDASPA::*const francais[] = {
        &TDetailDASPA::NIVEAU_FRANCAIS_RECEPT_ORALE, &TDetailDASPA::NIVEAU_FRANCAIS_PRODUCT_ORALE,
        &TDetailDASPA::NIVEAU_FRANCAIS_RECEPT_ECRIT, &TDetailDASPA::NIVEAU_FRANCAIS_PRODUCT_ECRITE};
    for (int r = 0; r < 4; ++r)
        v.*francais[r] = BulletinDaspa::GetChoice(CellulesChoix(grdNiveauFrancais, r));
    v.NIVEAU_MATH_DENOMBRER = BulletinDaspa::GetChoice(CellulesChoix(grdMathematique, 0));
    v.NIVEAU_MATH_CALCULER = BulletinDaspa::GetChoice(CellulesChoix(grdMathematique, 1));
    QString TDetailDASPA::*const habiletes[] = {
        &TDetailDASPA::HABILETE_MATH_NOMBRE, &TDetailDASPA::HABILETE_MATH_SOLIDE,
        &TDetailDASPA::HABILETE_MATH_TRAIT_DONNEES, &TDetailDASPA::HABILETE_MATH_GRANDEUR};
    for (int r = 0; r < 4; ++r)
        v.*habiletes[r] = grdHabileteMath->item(r, 1)->text();
    // A list without a selection has index -1, which is stored as 0, the value for no start
    // period.
    v.NUM_PERIODE_DEPART = qMax(0, cmbPeriodeInitiale->currentIndex());
    // There is no last else: with neither button checked the stored decision stays as it is.
    if (rbConseilIntegration->isChecked())
        v.DECISION_SORTIE = 1;
    else if (rbEquivalence->isChecked())
        v.DECISION_SORTIE = 2;
    v.NIVEAU_ETUDE_ATTRIBUE = memNiveauAttribue->toPlainText();
    v.AVIS_CONSEIL_CLASSE = memAvisConseilClasse->toPlainText();
    v.REUSSITE_EPREUVE = memEpreuveCertificative->toPlainText();
    v.DATE_SORTIE_DASPA = TDateTime(PickerDate(dtDateSortieDispositif));
    v.DATE_ENTREE_DASPA = TDateTime(PickerDate(dtDateInscriptionDASPA));
    try {
        TPeriodeDaspa periodes[6];
        // Read inside the try block, so that a failure here is shown like a failed save and
        // nothing is written.
        m_ecole->ChargePeriodesDaspa(periodes);
        // Links the DASPA periods of the copy to the school's periods before it is stored. The
        // index may be -1, which is what cmbPeriodeInitialeChange sets on purpose.
        BulletinDaspa::LiePeriodes(v, periodes, cmbListePeriodeDaspaEcole->currentIndex(),
                                   cmbListePeriodeDaspaEcole->count());
        // When the method answers true, the competence results held for the pupil are released, so
        // the next reader asks for them again.
        if (BulletinDaspa::EnregistreCarte(*bulletin, v))
            m_eleve->ReleaseCompetencesEleve();
    } catch (const BulletinDaspa::ERecalageRefuse &e) {
        // A refused shift of the periods is answered with a warning and a reload, unlike other
        // errors, after which the typed values stay on the screen.
        ShowWarning(e.Message());
        // The start period and the school period come back as stored.
        LoadDaspa();
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // The detail is fetched again after the save, because the links, and with them the warning,
    // may have changed.
    UpdatePeriodWarning(*bulletin->GetDetail());
}

void TFrmBulletinDASPA::rbOuiClick()
{
    PanAncienneClasse->show();
    SaveDaspa();
}

// The last class attended is emptied before the save, so an answer of no does not leave a class in
// the record.
void TFrmBulletinDASPA::rbNonClick()
{
    edDerniereClassePays->clear();
    PanAncienneClasse->hide();
    SaveDaspa();
}

// Handles a press in one of the three tick grids and saves at once. Column 0 holds the question
// and is ignored, as is a grid disabled for a teacher without rights.
void TFrmBulletinDASPA::ChoiceGridPress(QTableWidget *grille, int ligne, int colonne)
{
    if (!m_eleve || !grille->isEnabled() || ligne < 0 || colonne < 1)
        return;
    // The whole row goes through ToggleChoice, not only the pressed cell, since the row as a whole
    // stands for one stored number.
    EcritChoix(grille, ligne, BulletinDaspa::ToggleChoice(CellulesChoix(grille, ligne), colonne));
    SaveDaspa();
}

// Another start period makes the chosen school period meaningless, so that list is deselected
// silently before the save, and LiePeriodes then receives -1.
void TFrmBulletinDASPA::cmbPeriodeInitialeChange()
{
    if (m_chargement || !m_eleve)
        return;
    {
        const QSignalBlocker bloque(cmbListePeriodeDaspaEcole);
        cmbListePeriodeDaspaEcole->setCurrentIndex(-1);
    }
    // The tree nodes keep the addresses of the released results, so the tree must be emptied right
    // after, before anything reads a node.
    m_eleve->ReleaseCompetencesEleve();
    TreePIA->clear();
    SaveDaspa();
}

// Saves first, then loads again, because the labels of the three period lists follow from the new
// links. The read-only state and the tree are refreshed last, as both depend on those links.
void TFrmBulletinDASPA::cmbListePeriodeDaspaEcoleChange()
{
    if (m_chargement || !m_eleve)
        return;
    SaveDaspa();
    LoadDaspa();
    UpdateResultsReadOnly();
    FillCompetenceTree();
}

// Replaces a leave event for each field. FocusOut also comes when the user switches to another
// window, so a save may be started without any change; the two memo methods compare the texts
// before they write.
bool TFrmBulletinDASPA::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == memReussite || watched == memRecommandations)
            memReussiteExit();
        else if (watched == memComportementIndividuel || watched == memComportementRelationnel ||
                 watched == memComportementApprentissage || watched == memConseilClasse)
            memComportementExit();
        else if (watched == edDerniereClassePays || watched == edLangue1 ||
                 watched == edLangueScolarisation || watched == edAutreLangue ||
                 watched == memNiveauAttribue || watched == memAvisConseilClasse ||
                 watched == memEpreuveCertificative)
            SaveDaspa();
    } else if (event->type() == QEvent::KeyPress && watched == TreePIA) {
        TreePIAKeyDown(static_cast<QKeyEvent *>(event)->key());
    }
    // The event is not swallowed: the field still gets its FocusOut, and the tree still handles
    // its keys.
    return QWidget::eventFilter(watched, event);
}

// --- integrations ------------------------------------------------------------

void TFrmBulletinDASPA::FillIntegrationGrid()
{
    grdIntegration->setRowCount(0);
    if (!m_eleve)
        return;
    // Adds one row per integration and stops at the first one without a class code. The column for
    // the end date is left blank.
    for (const BulletinDaspa::TIntegration &i : BulletinDaspa::ListeIntegrations(m_eleve->ELEVE_ID)) {
        if (i.ClasseCode.isEmpty())
            break;
        const int r = grdIntegration->rowCount();
        grdIntegration->insertRow(r);
        const QString textes[] = {FormatDateShort(i.DateIntegration), QString(),
                                  i.ClasseCode + QLatin1Char(' ') + i.SousClasse,
                                  BulletinDaspa::CoursIntegration(i)};
        for (int c = 0; c < 4; ++c)
            grdIntegration->setItem(r, c, new QTableWidgetItem(textes[c]));
    }
    // Only an integrated pupil has an integration to remove, which Button3Click checks again.
    Button3->setEnabled(m_eleve->IsIntegre());
}

// The callers do this last. When the trees are rebuilt, OublieSelection drops m_eleve, and the
// pupil comes back through a new selection, so nothing should use the old pointer afterwards.
void TFrmBulletinDASPA::RafraichitArbres()
{
    if (TFrmMain *main = TFrmMain::Instance())
        main->RefreshTreeAndReselectStudent(m_eleve->ELEVE_ID);
}

// Runs an action and turns an Exception into a message. The answer false lets the caller undo its
// changes in memory; exceptions of other types pass through.
bool TFrmBulletinDASPA::Execute(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}

// Integrates the pupil in the class chosen in the dialogue. The conditions are evaluated in order,
// so nothing is stored after a cancel and the grid is refilled only after a success.
void TFrmBulletinDASPA::Button1Click()
{
    if (!m_eleve)
        return;
    TFrmIntegrationClasse dialogue(this);
    dialogue.InitIntegration(m_eleve, m_ecole);
    if (ShowModal(dialogue) == QDialog::Accepted && Execute([&] {
            m_ecole->IntegreEleveDaspa(m_eleve->ELEVE_ID, dialogue.CodeImplantation, dialogue.CodeClasse,
                                       dialogue.CodeGrille, dialogue.SousClasse, dialogue.DateIntegration);
        }))
        FillIntegrationGrid();
    RafraichitArbres();
}

void TFrmBulletinDASPA::Button2Click()
{
    if (!m_eleve)
        return;
    TFrmIntegrationClasse dialogue(this);
    dialogue.InitIntegration(m_eleve, m_ecole);
    // Set after InitIntegration, so that the dialogue opens with the present date of integration
    // and not with what the initialisation left there.
    dialogue.DateIntegration = m_eleve->DATE_INTEGRATION;
    if (ShowModal(dialogue) == QDialog::Accepted && Execute([&] {
            m_ecole->ChangeClasseIntegration(m_eleve->ELEVE_ID, dialogue.CodeImplantation,
                                             dialogue.CodeClasse, dialogue.CodeGrille, dialogue.SousClasse,
                                             dialogue.DateIntegration);
        }))
        FillIntegrationGrid();
}

// Removes the last integration after a confirmation.
void TFrmBulletinDASPA::Button3Click()
{
    if (!m_eleve || !m_eleve->IsIntegre())
        return;
    if (!AskWarning(QStringLiteral("Confirmez-vous la suppression définitive de la dernière intégration ?")))
        return;
    // A copy of the pupil's study data, taken beforehand: the call below needs the class and the
    // grid as they were before the removal.
    const tEtudeEleve etude = m_eleve->GetEtude();
    if (Execute([&] {
            m_ecole->AnnuleIntegration(m_eleve->ELEVE_ID, etude.CODE_IMPLANTATION, etude.CLASSE_CODE,
                                       etude.GRILLE_CODE, etude.SOUS_CLASSE);
        }))
        FillIntegrationGrid();
    RafraichitArbres();
}

// --- teachers ----------------------------------------------------------------

void TFrmBulletinDASPA::ApplyTeacherRestrictions()
{
    bool restreint = false;
    if (m_modeProfesseur && m_eleve) {
        const TProfesseur *titulaire = m_eleve->GetTitulaire();
        const TProfesseur *cotitulaire = m_eleve->GetCotitulaire();
        // Restricted means a teacher who is neither the titular nor the co-titular, or who is not
        // known at all. The Id is compared as well, since the same teacher may be present as two
        // objects: two of them with Id 12 count as one person. Staff are never restricted.
        restreint = !m_professeur || (m_professeur != titulaire && m_professeur != cotitulaire &&
                                      !(titulaire && titulaire->Id == m_professeur->Id) &&
                                      !(cotitulaire && cotitulaire->Id == m_professeur->Id));
    }
    // Computed again for every pupil: the next one may be the teacher's.
    for (QLineEdit *e : {edDerniereClassePays, edLangue1, edLangueScolarisation, edAutreLangue})
        e->setReadOnly(restreint);
    for (QPlainTextEdit *m : {memNiveauAttribue, memAvisConseilClasse, memEpreuveCertificative})
        m->setReadOnly(restreint);
    // Text fields are only made read-only, so their content can still be scrolled and copied;
    // these controls have no such state and are disabled.
    for (QWidget *w : std::initializer_list<QWidget *>{
             dtDiagnostic, rbOui, rbNon, grdMaitriseCodeEcrit, grdNiveauFrancais, grdMathematique,
             grdHabileteMath, rbConseilIntegration, rbEquivalence, dtDateSortieDispositif})
        w->setEnabled(!restreint);
    // Kept as a property because UpdateCommentsReadOnly runs at every change of period and has to
    // know it without working it out again.
    setProperty("restreint", restreint);
    UpdateCommentsReadOnly();
}

// --- competences -------------------------------------------------------------

TBulletinEleve *TFrmBulletinDASPA::CarteEleve() const
{
    // Gives the report card, or null where GetBulletin throws, so that callers need only a null
    // test.
    try {
        return m_eleve ? m_eleve->GetBulletin() : nullptr;
    } catch (const Exception &) {
        // Told once, when the pupil is shown.
        return nullptr;
    }
}

// The number counts from 1; without a selection the index -1 gives 0.
int TFrmBulletinDASPA::PeriodeDaspaChoisie() const
{
    return cmbPeriode->currentIndex() + 1;
}

QString TFrmBulletinDASPA::Cellule(const QTreeWidgetItem *item, int colonne)
{
    return item ? item->data(colonne, kRoleResultatDaspa).toString() : QString();
}

// Top nodes hold a subject under the same role. The test for a parent is what makes the cast
// right, so the address must not be read without it.
TCompetenceEleve *TFrmBulletinDASPA::ResultatDe(const QTreeWidgetItem *item) const
{
    if (!item || !item->parent())
        return nullptr;
    return reinterpret_cast<TCompetenceEleve *>(item->data(0, kRoleObjetDaspa).value<qintptr>());
}

// Passes null or the year 0 when there is no pupil or school and leaves the decision to
// IsPeriodEditable. It is asked again before each write to the results.
bool TFrmBulletinDASPA::PeriodeEditable(int index) const
{
    return BulletinDaspa::IsPeriodEditable(m_eleve ? m_eleve->GetBulletinDASPA()->GetDetail() : nullptr,
                                           index, m_ecole ? m_ecole->AnneeScolaire : 0);
}

// Turns the index of the list into the period number, which starts at 1. The callers test the
// result for null, as a DASPA period need not have a matching period in the report card.
TBulletinElevePeriode *TFrmBulletinDASPA::GetReportCardPeriod(int index) const
{
    if (!m_eleve || !m_ecole)
        return nullptr;
    return BulletinDaspa::GetReportCardPeriod(*m_eleve, m_ecole->AnneeScolaire, index + 1);
}

// A teacher works on the subject the form was opened with, staff on the one clicked in the tree,
// which may be none.
TMatiere *TFrmBulletinDASPA::MatiereResultats() const
{
    return m_modeProfesseur ? m_matiere : m_matiereChoisie;
}

void TFrmBulletinDASPA::AvertitNonEditable(const QString &fin)
{
    ShowWarning(kHorsAnnee + fin);
}

void TFrmBulletinDASPA::UpdateResultsReadOnly()
{
    // Editing needs a pupil, a chosen period and the consent of PeriodeEditable. The tree methods
    // read this flag too, so it must be refreshed before the tree is used.
    m_resultatsLectureSeule =
        !(m_eleve && cmbPeriode->currentIndex() >= 0 && PeriodeEditable(cmbPeriode->currentIndex()));
    // Staff without a chosen subject have no line to write to.
    const bool memos = m_resultatsLectureSeule || !MatiereResultats();
    memReussite->setReadOnly(memos);
    memRecommandations->setReadOnly(memos);
}

// Follows cmbPeriode2 and the teacher's rights. Before ApplyTeacherRestrictions has run once, the
// property does not exist and counts as false.
void TFrmBulletinDASPA::UpdateCommentsReadOnly()
{
    const int i = cmbPeriode2->currentIndex();
    const bool lectureSeule = !(m_eleve && i >= 0 && PeriodeEditable(i)) || property("restreint").toBool();
    for (QPlainTextEdit *m : {memComportementIndividuel, memComportementRelationnel,
                              memComportementApprentissage, memConseilClasse})
        m->setReadOnly(lectureSeule);
}

void TFrmBulletinDASPA::RebuildCompetences()
{
    BuildCompetenceColumns();
}

// Keeps the first section of the upper header as wide as the first tree column, and sets up the
// columns when the tree has none.
void TFrmBulletinDASPA::BuildCompetenceColumns()
{
    if (TreePIA->columnCount() > 1)
        headPIA->resizeSection(0, TreePIA->columnWidth(0));
    else
        headPIA->resizeSection(0, 450);
    headPIA->show();
    // True for a new tree and after btnAjouteCompetenceClick has set the count to 0. Otherwise the
    // columns and their widths are left alone and only the rows are filled.
    if (TreePIA->columnCount() <= 1) {
        m_modeleEntete->setColumnCount(2);
        m_modeleEntete->setHorizontalHeaderLabels(
            {QStringLiteral("Elèves / Compétences"), QStringLiteral("Période 1")});
        headPIA->resizeSection(1, 5 * 26);
        QStringList titres{QString()};
        for (const char *e : kEchelleDaspa)
            titres << QString::fromLatin1(e);
        TreePIA->setColumnCount(6);
        TreePIA->setHeaderLabels(titres);
        TreePIA->setColumnWidth(0, 450);
        for (int c = 1; c <= 5; ++c) {
            TreePIA->setColumnWidth(c, 26);
            TreePIA->headerItem()->setTextAlignment(c, Qt::AlignCenter);
        }
    }
    FillCompetenceTree();
}

// Rebuilds the tree for the chosen period: one node per subject and one child per competence given
// to the pupil. The nodes hold plain addresses, so the tree has to be refilled whenever the
// results have been released.
void TFrmBulletinDASPA::FillCompetenceTree()
{
    TreePIA->clear();
    if (!m_eleve)
        return;
    QList<TMatiere *> matieres;
    // A teacher sees the one subject in hand. Staff see the subjects of the report card, each
    // once, provided the card has periods.
    if (m_modeProfesseur) {
        if (m_matiere)
            matieres << m_matiere;
    } else {
        if (TBulletinEleve *b = CarteEleve())
            if (TBulletinElevePeriodes *periodes = b->GetPeriodes(); periodes->Count() > 0) {
                QList<QPair<QString, TMatiere *>> liste;
                b->ListeMatieresClasse(liste);
                for (const auto &m : liste)
                    if (m.second && !matieres.contains(m.second))
                        matieres << m.second;
            }
    }
    QStringList ids;
    for (const TMatiere *m : matieres)
        ids << QString::number(m->Id);
    // Created with all the subject ids at once, so the names of the competences can be looked up
    // below without a query for each subject being written here.
    TCompetencesGeneralesMatieres connues(ids);
    TCompetencesEleve *resultats = m_eleve->GetCompetencesEleve();
    // Without a selected period this is 0, a number no period has, since they start at 1.
    const int periode = cmbPeriode->currentIndex() + 1;
    for (TMatiere *m : matieres) {
        auto *noeud = new QTreeWidgetItem(TreePIA, {m->LIBELLE_OFFICIEL});
        noeud->setData(0, kRoleObjetDaspa, QVariant::fromValue(reinterpret_cast<qintptr>(m)));
        QFont gras = noeud->font(0);
        gras.setBold(true);
        for (int c = 0; c < TreePIA->columnCount(); ++c) {
            noeud->setBackground(c, kCouleurMatiereDaspa);
            noeud->setForeground(c, Qt::white);
            noeud->setFont(c, gras);
        }
        QList<TCompetenceEleve *> liste;
        resultats->ListeParMatierePeriode(m->Id, periode, liste);
        for (TCompetenceEleve *r : liste) {
            // A result whose competence is not found has no name to show and is left out of the
            // tree.
            const TCompetenceGenerale *competence = connues.FindById(r->COMPETENCE_GENERALE_ID);
            if (!competence)
                continue;
            auto *enfant = new QTreeWidgetItem(noeud, {competence->LIBELLE});
            enfant->setData(0, kRoleObjetDaspa, QVariant::fromValue(reinterpret_cast<qintptr>(r)));
            // The mark is set only for a text that is exactly "1" to "5". "3" goes to column 3,
            // while "03" also converts to 3 but fails the comparison and shows nothing.
            const int n = r->RESULTAT.toInt();
            if (n >= 1 && n <= 5 && r->RESULTAT == QString::number(n))
                enfant->setData(n, kRoleResultatDaspa, r->RESULTAT);
        }
    }
    TreePIA->expandAll();
    // The memos depend on the same period as the tree, so they are refreshed with it.
    LoadSubjectResults();
}

// The memos are emptied first, so each early return leaves them blank instead of showing the text
// of another subject or period.
void TFrmBulletinDASPA::LoadSubjectResults()
{
    TexteMemo(memReussite, QString());
    TexteMemo(memRecommandations, QString());
    TBulletinElevePeriode *periode = GetReportCardPeriod(cmbPeriode->currentIndex());
    TMatiere *matiere = MatiereResultats();
    if (!periode || !m_eleve || !matiere)
        return;
    if (TBulletinEleveMatiere *ligne = periode->GetMatieres()->GetByMatiereClasse(matiere)) {
        TexteMemo(memReussite, ligne->REUSSITES);
        TexteMemo(memRecommandations, ligne->RECOMMANDATIONS);
    }
}

void TFrmBulletinDASPA::memReussiteExit()
{
    // Staff write on the line of the subject chosen in the tree.
    TMatiere *matiere = MatiereResultats();
    // Read-only results, no pupil or no subject mean there is no line to write to, and leaving the
    // memo does nothing.
    if (!m_eleve || m_resultatsLectureSeule || !matiere)
        return;
    TBulletinElevePeriode *periode = GetReportCardPeriod(cmbPeriode->currentIndex());
    if (!periode)
        return;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    TBulletinEleveMatiere *ligne = lignes->GetByMatiereClasse(matiere);
    if (!ligne)
        return;
    // Leaving a memo without a change must not cause a write.
    if (ligne->REUSSITES == memReussite->toPlainText() &&
        ligne->RECOMMANDATIONS == memRecommandations->toPlainText())
        return;
    // The former texts are kept to put the line back after a failed save. The memos keep what was
    // typed, so the next time one loses the focus the difference is seen and the save is tried
    // again.
    const QString reussites = ligne->REUSSITES;
    const QString recommandations = ligne->RECOMMANDATIONS;
    ligne->REUSSITES = memReussite->toPlainText();
    ligne->RECOMMANDATIONS = memRecommandations->toPlainText();
    lignes->Add(ligne);
    if (!Execute([&] {
            // Save can also report a failure by answering false. The throw turns that into the
            // same path as an exception, so Execute shows it and the texts are put back.
            if (!lignes->Save())
                throw Exception(
                    QStringLiteral("Les réussites et recommandations n'ont pas pu être enregistrées."));
        })) {
        ligne->REUSSITES = reussites;
        ligne->RECOMMANDATIONS = recommandations;
    }
}

// Reads the period of cmbPeriode2 and, like LoadSubjectResults, starts from empty memos.
void TFrmBulletinDASPA::LoadPeriodComments()
{
    for (QPlainTextEdit *m : {memComportementIndividuel, memComportementRelationnel,
                              memComportementApprentissage, memConseilClasse})
        TexteMemo(m, QString());
    TBulletinElevePeriode *p = GetReportCardPeriod(cmbPeriode2->currentIndex());
    if (!p)
        return;
    TexteMemo(memConseilClasse, p->GetCommentaireTitulaire());
    TexteMemo(memComportementIndividuel, p->REMARQUES_EDUCATEUR);
    TexteMemo(memComportementRelationnel, p->COMPORTEMENT_RELATIONNEL);
    TexteMemo(memComportementApprentissage, p->COMPORTEMENT_APPRENTISSAGE);
}

// One memo is asked for all four, since UpdateCommentsReadOnly gives them the same state.
void TFrmBulletinDASPA::memComportementExit()
{
    if (memConseilClasse->isReadOnly())
        return;
    SavePeriodComments();
}

void TFrmBulletinDASPA::SavePeriodComments()
{
    TBulletinElevePeriode *p = GetReportCardPeriod(cmbPeriode2->currentIndex());
    if (!p)
        return;
    // Leaving a memo unchanged ends here; one difference in any of the four is enough to store
    // them all.
    if (p->GetCommentaireTitulaire() == memConseilClasse->toPlainText() &&
        p->REMARQUES_EDUCATEUR == memComportementIndividuel->toPlainText() &&
        p->COMPORTEMENT_RELATIONNEL == memComportementRelationnel->toPlainText() &&
        p->COMPORTEMENT_APPRENTISSAGE == memComportementApprentissage->toPlainText())
        return;
    p->SetCommentaireTitulaire(memConseilClasse->toPlainText());
    p->REMARQUES_EDUCATEUR = memComportementIndividuel->toPlainText();
    p->COMPORTEMENT_RELATIONNEL = memComportementRelationnel->toPlainText();
    p->COMPORTEMENT_APPRENTISSAGE = memComportementApprentissage->toPlainText();
    // The collection is reached through the period's own report card, so the period is saved in
    // the collection it belongs to.
    TBulletinElevePeriodes *periodes = p->Bulletin->GetPeriodes();
    periodes->Add(p);
    Execute([&] { periodes->SaveAll(); });
}

// Copies the index to the other two lists. Their signals are blocked, otherwise each change would
// call the next handler and come back to this one.
void TFrmBulletinDASPA::SynchronisePeriodes(QComboBox *source)
{
    for (QComboBox *cmb : {cmbPeriode, cmbPeriode2, cmbPeriode3})
        if (cmb != source) {
            const QSignalBlocker bloque(cmb);
            cmb->setCurrentIndex(source->currentIndex());
        }
}

// The lists are aligned first, because the methods below read different ones: the tree uses
// cmbPeriode, the comments cmbPeriode2 and the integration results cmbPeriode3.
void TFrmBulletinDASPA::cmbPeriodeChange()
{
    SynchronisePeriodes(cmbPeriode);
    UpdateResultsReadOnly();
    FillCompetenceTree();
    FillIntegrationResults();
    LoadPeriodComments();
    UpdateCommentsReadOnly();
}

// Does the same work as cmbPeriodeChange, starting from the list on the comments page.
void TFrmBulletinDASPA::cmbPeriode2Change()
{
    SynchronisePeriodes(cmbPeriode2);
    LoadPeriodComments();
    UpdateCommentsReadOnly();
    UpdateResultsReadOnly();
    FillCompetenceTree();
    FillIntegrationResults();
}

// Does the same again, starting from the list on the integration page; a step added to one of the
// three handlers is needed in all of them.
void TFrmBulletinDASPA::cmbPeriode3Change()
{
    SynchronisePeriodes(cmbPeriode3);
    UpdateResultsReadOnly();
    FillIntegrationResults();
    FillCompetenceTree();
    LoadPeriodComments();
    UpdateCommentsReadOnly();
}

// Opens a pupil on the period of today. The school period found for the date is translated to a
// DASPA period number, and number 3 becomes index 2.
void TFrmBulletinDASPA::SelectCurrentPeriod()
{
    TBulletinEleve *b = CarteEleve();
    if (!b)
        return;
    TBulletinElevePeriode *p = b->GetPeriodes()->GetPeriodeALaDate(Clock::Today());
    if (!p)
        return;
    const int n = m_eleve->GetBulletinDASPA()->GetNumPeriodeDaspa(GlobalParams.ANNEE, p->PERIODE_NUM);
    // UpdatePeriodWarning disables the list when the periods of the record are not in order; no
    // period is chosen then.
    if (!cmbPeriode->isEnabled())
        return;
    {
        // The index is set silently and the handler is called by hand, so it runs exactly once,
        // even when the index is the same as before.
        const QSignalBlocker bloque(cmbPeriode);
        cmbPeriode->setCurrentIndex(n - 1);
    }
    cmbPeriodeChange();
}

// Fills the results table from the report card. It is emptied first and stays empty for a pupil
// who is not integrated or has no chosen period.
void TFrmBulletinDASPA::FillIntegrationResults()
{
    grdPointsIntegration->setRowCount(0);
    if (!m_eleve || !m_eleve->IsIntegre() || !m_ecole)
        return;
    const int i = cmbPeriode3->currentIndex();
    if (i < 0)
        return;
    const TPlaceDaspa lien = m_eleve->GetBulletinDASPA()->GetDetail()->P[i];
    // The card holds the pupil's present school year, so a DASPA period linked to another year, or
    // not linked at all, has no results to show here.
    if (lien.Annee < 1 || lien.NumPeriode < 1 || m_eleve->AnneeScolaire != lien.Annee)
        return;
    TBulletinEleve *b = CarteEleve();
    TBulletinElevePeriode *p = b ? b->GetPeriodes()->FindPeriode(lien.NumPeriode) : nullptr;
    if (!p)
        return;
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    grdPointsIntegration->setRowCount(lignes->Count());
    const QString classe = m_classe ? m_classe->GetLibelle() : m_eleve->CLASSE_CODE;
    for (int j = 0; j < lignes->Count(); ++j) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(j);
        const TMatiereClasse *mc = ligne->GetMatiereClasse();
        if (mc && mc->TYPE_MATIERE == 4)
            continue;
        QString profs;
        ligne->GetProfesseurs(profs);
        QString cote;
        ligne->GetCoteFormatee(cote);
        // Without a class subject the number of hours is 0. A mark gets the maximum of the period
        // behind it, such as "14 / 20"; without a mark the cell stays blank rather than showing a
        // lone maximum.
        const QString textes[] = {
            ligne->GetLibelleMatiere(), profs,
            classe + QStringLiteral(" (") + QString::number(mc ? mc->NB_HEURE_MATIERE : 0) +
                QStringLiteral(" h.)"),
            cote.isEmpty() ? QString() : cote + QStringLiteral(" / ") + QString::number(p->GetCoteTotale()),
            ligne->GetRemarques()};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(textes[c]);
            item->setTextAlignment(Qt::AlignCenter);
            grdPointsIntegration->setItem(j, c, item);
        }
    }
}

// A click in column 0 chooses a subject for the memos; a click in columns 1 to 5 gives the
// competence that result.
void TFrmBulletinDASPA::TreePIAMouseUp(QTreeWidgetItem *item, int colonne)
{
    if (m_resultatsLectureSeule || !item)
        return;
    // A click on a result drops the chosen subject, so for staff the memos become read-only again
    // through UpdateResultsReadOnly.
    m_matiereChoisie = nullptr;
    if (colonne == 0) {
        // A click on a competence counts for its subject, which is its parent; a top node is the
        // subject itself.
        QTreeWidgetItem *sujet = item->parent() ? item->parent() : item;
        m_matiereChoisie = reinterpret_cast<TMatiere *>(sujet->data(0, kRoleObjetDaspa).value<qintptr>());
        UpdateResultsReadOnly();
        LoadSubjectResults();
        return;
    }
    UpdateResultsReadOnly();
    // Null for a subject row, where a result column means nothing.
    TCompetenceEleve *r = ResultatDe(item);
    if (colonne < 1 || colonne > 5 || !r)
        return;
    if (!PeriodeEditable(cmbPeriode->currentIndex())) {
        AvertitNonEditable(QStringLiteral("modifier les résultats des compétences."));
        return;
    }
    // For the columns 1 to 5 allowed above this is the column number itself: column 3 gives "3"
    // and column 5 gives "5".
    const QString texte = QString::number(colonne % 5 == 0 ? 5 : colonne % 5);
    // A competence has one result, so the mark is taken out of the other columns. The screen is
    // changed before the question and the save, and is redrawn from the stored data if either
    // fails.
    for (int c = 1; c <= 5; ++c)
        item->setData(c, kRoleResultatDaspa, c == colonne ? QVariant(texte) : QVariant());
    if (r->RESULTAT == texte)
        return;
    // A first result is stored without a question; only replacing an existing one has to be
    // confirmed.
    if (!r->RESULTAT.isEmpty() &&
        !AskWarning(QStringLiteral("Confirmez-vous le changement de résultat de cet élève ?"))) {
        FillCompetenceTree();
        return;
    }
    // Kept so that the object in memory agrees with the stored one again after a failed save.
    const QString avant = r->RESULTAT;
    r->RESULTAT = texte;
    TCompetencesEleve *resultats = m_eleve->GetCompetencesEleve();
    resultats->Add(r);
    if (!Execute([&] { resultats->Save(); })) {
        r->RESULTAT = avant;
        FillCompetenceTree();
    }
}

// Erases the result under the cursor with the Delete key, after a confirmation.
void TFrmBulletinDASPA::TreePIAKeyDown(int key)
{
    if (m_resultatsLectureSeule || !m_eleve)
        return;
    if (!PeriodeEditable(cmbPeriode->currentIndex())) {
        AvertitNonEditable(QStringLiteral("modifier les résultats des compétences."));
        return;
    }
    if (key != Qt::Key_Delete)
        return;
    QTreeWidgetItem *item = TreePIA->currentItem();
    TCompetenceEleve *r = ResultatDe(item);
    const int colonne = TreePIA->currentColumn();
    // The current cell must be the one that carries the mark; on an empty cell of the same row the
    // key does nothing.
    if (!r || colonne < 1 || colonne > 5 || Cellule(item, colonne).isEmpty())
        return;
    if (!AskWarning(QStringLiteral("Confirmez-vous l'effacement de ce résultat ?")))
        return;
    const QString avant = r->RESULTAT;
    r->RESULTAT.clear();
    TCompetencesEleve *resultats = m_eleve->GetCompetencesEleve();
    resultats->Add(r);
    if (!Execute([&] { resultats->Save(); }))
        r->RESULTAT = avant;
    // Redrawn in both cases: the mark disappears after a success and comes back after a failure,
    // since the tree is filled from the restored object.
    FillCompetenceTree();
}

// Opens the adding of competences for the chosen period, through the hook, and rebuilds the tree
// afterwards.
void TFrmBulletinDASPA::btnAjouteCompetenceClick()
{
    if (!m_eleve)
        return;
    const int i = cmbPeriode->currentIndex();
    if (!PeriodeEditable(i)) {
        AvertitNonEditable(QStringLiteral("y ajouter des compétences."));
        return;
    }
    // With no selection an empty place is used, so P is never read with a negative index.
    const TPlaceDaspa lien = i >= 0 ? m_eleve->GetBulletinDASPA()->GetDetail()->P[i] : TPlaceDaspa();
    if (lien.Annee < 1 || lien.NumPeriode < 1) {
        ShowWarning(QStringLiteral("La période sélectionnée n'est pas liée à une année et une période."));
        return;
    }
    if (DaspaHooks().AjouteCompetences)
        DaspaHooks().AjouteCompetences(*this, m_matiere, m_matiereSecondaire, m_eleve, lien.NumPeriode,
                                       lien.Annee, m_professeur);
    // The results may have been extended by the hook, so the ones in memory are released and read
    // again. The column count of 0 makes BuildCompetenceColumns set up the titles and widths anew,
    // and the refill replaces the nodes of the released results.
    m_eleve->ReleaseCompetencesEleve();
    TreePIA->setColumnCount(0);
    BuildCompetenceColumns();
}

void TFrmBulletinDASPA::btnSupprimeCompetenceClick()
{
    if (m_resultatsLectureSeule || !m_eleve)
        return;
    if (!PeriodeEditable(cmbPeriode->currentIndex())) {
        AvertitNonEditable(QStringLiteral("y supprimer les compétences."));
        return;
    }
    // Null for no selection and for a subject row, so a whole subject cannot be removed this way.
    TCompetenceEleve *r = ResultatDe(TreePIA->currentItem());
    if (!r) {
        ShowInfo(QStringLiteral("Veuillez séletionner une compétence dans la liste."));
        return;
    }
    if (!AskWarning(QStringLiteral("Voulez-vous supprimer l'attribution de cette compétence à cet élève ?")))
        return;
    TCompetencesEleve *resultats = m_eleve->GetCompetencesEleve();
    resultats->Delete(r);
    // After a failed save the results in memory lack an entry that is still stored. Releasing them
    // makes FillCompetenceTree fetch a fresh set.
    if (!Execute([&] { resultats->Save(); }))
        m_eleve->ReleaseCompetencesEleve();
    FillCompetenceTree();
}

// --- the main window ---------------------------------------------------------

namespace {

// Docks the form and returns it, or null when the docked form is of another type. The flag hands
// back the answer of DockModuleForm, so the caller can tell a new form from one already there.
TFrmBulletinDASPA *DockeBulletinDaspa(TFrmMain &main, bool &nouveau)
{
    nouveau = main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinDASPA(parent); }, 0);
    return qobject_cast<TFrmBulletinDASPA *>(main.DockedForm());
}

} // namespace

// Opens the form in staff mode. A form that is already docked is left alone, which keeps a
// teacher's session from being reset to staff mode.
void btnDASPAClick(TFrmMain &main)
{
    bool nouveau = false;
    TFrmBulletinDASPA *f = DockeBulletinDaspa(main, nouveau);
    if (!f || !nouveau)
        return;
    f->InitForPupil(main.Ecole(), false, nullptr, nullptr, nullptr);
    f->show();
    // The new form has no pupil yet; the replay brings it the present selection.
    main.ReplaySelection();
}

// Opens the form in teacher mode. Unlike btnDASPAClick it also initialises a form that is already
// docked, so the pupil, the subject and the teacher are always those of this call.
void OuvreBulletinDaspaProfesseur(TFrmMain &main, TEleve *eleve, TMatiere *matiere, TProfesseur *professeur)
{
    bool nouveau = false;
    TFrmBulletinDASPA *f = DockeBulletinDaspa(main, nouveau);
    if (!f)
        return;
    f->InitForPupil(main.Ecole(), true, professeur, matiere, eleve);
    f->show();
    btnDASPAClick(main);
}

// Goes back from the DASPA form to the teacher's own module. It is reached through the event
// queue, so it checks again that the docked form is still this one; if undocking is refused,
// nothing is opened.
void ReturnToTeacherModule(TFrmMain &main)
{
    if (GlobalParams.OLDBULPROF != 4)
        return;
    if (!qobject_cast<TFrmBulletinDASPA *>(main.DockedForm()) || !main.UndockModuleForm())
        return;
    OuvreEspaceCompetences(main, main.ProfesseurId());
}

void RegisterBulletinDaspaCommand()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnDASPA");
    commande.Caption = QStringLiteral("Bulletin DASPA");
    commande.Action = [](TFrmMain &main) { btnDASPAClick(main); };
    RegisterModuleCommand(std::move(commande));
    // Hands the grade entry module a function that opens this form for a teacher.
    SetOpenDaspaReportCard([](TFrmMain &main, TEleve *eleve, TMatiere *matiere, TProfesseur *professeur) {
        OuvreBulletinDaspaProfesseur(main, eleve, matiere, professeur);
    });
}
