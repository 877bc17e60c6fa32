/*
 * Shows absence statistics on four tabs: one pupil's yearly totals, his totals for a month or an
 * interval, the pupils over a letter threshold, and the pupils matching a half-day or hour
 * criterion. DockeRecapAbsence hands over the year and the user code before FormShow, then replays
 * the selection; later changes of pupil or year and print requests arrive in customEvent.
 * RafraichitPage recomputes just the visible tab, so data is read when its tab is shown.
 * m_chargement silences the field signals while FormShow sets the controls. The threshold tab
 * sends a print offer and receives the choice back as a message, while the criterion tab prints
 * its list directly.
 */
#include "absences/ui/Frm_RecapAbsence.h"

#include "absences/Class_Absences.h"
#include "absences/GrilleAbsences.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/LetterPrinting.h"
#include "documents/ui/ApercuLetters.h"
#include "documents/ui/TRapportListe.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTagRecapAbsence = 0;
// Column positions: the first is the total in ListView2, sorted as a number, and the second is the
// hidden matricule in ListView1. They must follow the order of the titles given to ListeRecap.
constexpr int kColonneTotalListe2 = 2;
constexpr int kColonneMatriculeRecap = 1;

// A list row that sorts as text in the locale's order, or as numbers in the
// column flagged numeric.
class TLigneRecapAbsence : public QTreeWidgetItem
{
public:
    // Both callers pass a null view and add the finished rows in one go. A numeric column of -1
    // makes the columns compare as text.
    TLigneRecapAbsence(QTreeWidget *vue, const QStringList &textes, int colonneNumerique)
        : QTreeWidgetItem(vue, textes), m_colonneNumerique(colonneNumerique)
    {
    }
    // Called by the view's sort, with the column taken from the view. As numbers 9 comes before
    // 10, while as text "10" would come before "9"; a text that isn't a number counts as 0. A row
    // not yet in a view compares on column 0.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == m_colonneNumerique)
            return text(c).toInt() < autre.text(c).toInt();
        return QString::localeAwareCompare(text(c), autre.text(c)) < 0;
    }

private:
    int m_colonneNumerique;
};

// A bold figure whose colour goes through the palette. The minimum width keeps the column steady
// while the label is empty or its number changes length.
QLabel *ChiffreRecap(QWidget *parent, const char *nom, const QColor &couleur)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(nom));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(40);
    return l;
}

QDateEdit *DateRecap(QWidget *parent, const char *nom)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(nom));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Sorting isn't switched on in the view: the callers connect sectionClicked themselves, and the
// header emits it only when its sections are clickable.
QTreeWidget *ListeRecap(QWidget *parent, const char *nom, const QStringList &titres)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(nom));
    t->setRootIsDecorated(false);
    t->setHeaderLabels(titres);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->header()->setSectionsClickable(true);
    return t;
}

// The list template: school, year, title and subtitle, the column titles,
// one line a row, the edition date and the page number; landscape when the
// list's columns would not hold on a portrait page.
QByteArray ModeleRecapAbsence(const QTreeWidget *liste)
{
    // Hidden columns don't count in the width, so ImprimeListeSeuil must show the matricule column
    // before it calls this function.
    int largeurTotale = 0;
    for (int c = 0; c < liste->columnCount(); ++c)
        if (!liste->isColumnHidden(c))
            largeurTotale += liste->columnWidth(c);
    // The 72 subtracted is twice the margin of 36 written in the template below. That leaves 684
    // units in portrait and 997.2 in landscape, so a list 700 units wide turns the page.
    const bool paysage = RapportUnitsFromPixels(largeurTotale) > 756 - 72;
    const double largeurPage = paysage ? 1069.2 - 72 : 756 - 72;
    // The first column follows its width on screen, but takes at least 40 units and at most half
    // the usable width: 342 in portrait, 498.6 in landscape.
    const double ref = std::clamp(RapportUnitsFromPixels(liste->columnWidth(0)), 40.0, largeurPage / 2);
    // Builds one JSON view. The text goes in unescaped, so it must hold no quote or backslash, and
    // `extra` must start with its own comma. The last two values are filled by a single arg call,
    // so a percent marker inside the text isn't replaced by `extra`.
    auto memo = [](double x, double y, double w, double h, const QString &texte,
                   const QString &extra) -> QString {
        return QStringLiteral(
                   R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    // A long column title wraps and deepens the titles' row, never cut.
    const QString titre = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "font": {"size": 8, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    // Heights and offsets are set by hand: the title row starts at 72 and is 16 high, ending at 88
    // within the header band of 90. A taller subtitle would need both the row and the band moved.
    const QStringList haut = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"),
             QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 18, largeurPage, 20, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 12, "bold": true})")),
        // The criterion and the period take two lines.
        memo(0, 40, largeurPage, 28, QStringLiteral("[NomRapportSSTitre]"),
             QStringLiteral(R"(, "align": "center", "wordWrap": true, "font": {"size": 8})")),
        memo(0, 72, ref, 16, QStringLiteral("[COLREFTITLE]"), titre),
        memo(ref, 72, 60, 16, QStringLiteral("[COLTITLE]"), titre),
    };
    // These cells use the same x positions and widths as the two title cells, `ref` then 60, and
    // the column band below starts at `ref` with that same 60. Changing one without the others
    // shifts the values away from their titles.
    const QStringList ligne = {memo(0, 0, ref, 15, QStringLiteral("[COLREF]"), cadre),
                               memo(ref, 0, 60, 15, QStringLiteral("[COL]"), cadre)};
    const QStringList pied = {memo(0, 4, largeurPage / 2, 14, QStringLiteral("[EditionDu]"),
                                   QStringLiteral(R"(, "font": {"size": 8})")),
                              memo(largeurPage / 2, 4, largeurPage / 2, 14,
                                   QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
                                   QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // The markers are filled in three steps: orientation and header, then `ref`, then rows and
    // footer. The header is already in the string when the later steps run, so a percent marker in
    // its text would be filled by them.
    return QStringLiteral(
               R"({"title": "RepDynamicFromListview", "pages": [{"paper": "A4", "orientation": "%1", "margins": 36, "bands": [)"
               R"({"type": "pageHeader", "name": "Entete", "height": 90, "views": [%2]},)"
               R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %3, "width": 60, "views": []},)"
               R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%4]},)"
               R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%5]}]}]})")
        .arg(paysage ? QStringLiteral("landscape") : QStringLiteral("portrait"), haut.join(QLatin1Char(',')))
        .arg(ref)
        .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')))
        .toUtf8();
}

// Numbers in use here: 3 for a pupil whose IsDateLibre is true, 11 for a row with a letter date, 6
// for a pupil with FlgSortie set. Other values, such as the -1 the callers pass for no image, give
// an empty icon.
QIcon IconeImageRecap(int image)
{
    switch (image) {
    case 3:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case 6:
        return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    case 11:
        return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    default:
        return {};
    }
}

// Keeps the number beside the icon, so that a row's state can be read back from its data without
// comparing pictures.
void MarqueImageRecap(QTreeWidgetItem *ligne, int image)
{
    ligne->setData(0, TFrmRecapAbsence::kRoleImage, image);
    ligne->setIcon(0, IconeImageRecap(image));
}

} // namespace

// The tab signal is connected after the four pages are built. A QTabWidget emits currentChanged
// when its first page is added, and RafraichitPage would then run while the other pages' widgets
// don't exist yet. The window registers for messages last, when customEvent can use its controls.
TFrmRecapAbsence::TFrmRecapAbsence(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapAbsence"));
    setWindowTitle(QStringLiteral("Statistiques des absences"));
    auto *principal = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Statistiques des Absences"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont ft = titre->font();
    ft.setPointSize(ft.pointSize() + 4);
    ft.setBold(true);
    titre->setFont(ft);
    principal->addWidget(titre);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    principal->addWidget(PageControl1, 1);
    ConstruitAnnuel();
    ConstruitMensuel();
    ConstruitIrreguliers();
    ConstruitAbsencesIrregulieres();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RafraichitPage(); });
    RegisterMessageReceiver(this);
}

// Must mirror the registration made in the constructor, otherwise messages would still be sent to
// a destroyed window.
TFrmRecapAbsence::~TFrmRecapAbsence()
{
    UnregisterMessageReceiver(this);
}

// Builds the pupil's yearly page: absence and lateness totals, the counters per justification
// model, the identity box and the two editable numbers. Labels stay empty until
// AfficheRecapitulatif fills them.
void TFrmRecapAbsence::ConstruitAnnuel()
{
    TabAnnuel = new QWidget;
    TabAnnuel->setObjectName(QStringLiteral("TabAnnuel"));
    PageControl1->addTab(TabAnnuel, QStringLiteral("Récapitulatif Annuel"));
    auto *grille = new QGridLayout(TabAnnuel);

    auto *absences = new QGroupBox(QStringLiteral("Récapitulatif des Absences :"), TabAnnuel);
    auto *fa = new QFormLayout(absences);
    lblTotalAbsNJ = ChiffreRecap(absences, "lblTotalAbsNJ", Qt::red);
    lblTotalAbsJus = ChiffreRecap(absences, "lblTotalAbsJus", Qt::blue);
    lblTotalAbs = ChiffreRecap(absences, "lblTotalAbs", Qt::blue);
    fa->addRow(QStringLiteral("Nombre de demi-jour non justifiés:"), lblTotalAbsNJ);
    fa->addRow(QStringLiteral("Nombre de demi-jour justifiés:"), lblTotalAbsJus);
    fa->addRow(QStringLiteral("Nombre total de demi-jour d'absences:"), lblTotalAbs);

    auto *retards = new QGroupBox(QStringLiteral("Récapitulatif des Retards :"), TabAnnuel);
    auto *fr = new QFormLayout(retards);
    lblTotalRetNJ = ChiffreRecap(retards, "lblTotalRetNJ", Qt::red);
    lblTotalRetJus = ChiffreRecap(retards, "lblTotalRetJus", palette().color(QPalette::WindowText));
    lblTotalRet = ChiffreRecap(retards, "lblTotalRet", palette().color(QPalette::WindowText));
    fr->addRow(QStringLiteral("Nombre de retards non justifiés:"), lblTotalRetNJ);
    fr->addRow(QStringLiteral("Nombre de retards justifiés:"), lblTotalRetJus);
    fr->addRow(QStringLiteral("Nombre total de retards:"), lblTotalRet);

    auto *justifs = new QGroupBox(QStringLiteral("Récapitulatif des Justificatifs :"), TabAnnuel);
    auto *vj = new QVBoxLayout(justifs);
    ScrollBox1 = new QScrollArea(justifs);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The content isn't resized with the area: ConstruitLignesJustificatifs places its labels by
    // coordinates and sets the size itself, which lets the scroll bars work.
    ScrollBox1->setWidgetResizable(false);
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("ScrollBox1Contenu"));
    ScrollBox1->setWidget(contenu);
    ScrollBox1->setMinimumHeight(160);
    vj->addWidget(ScrollBox1, 1);
    auto *hn = new QHBoxLayout;
    lblDernierNumero =
        new QLabel(QStringLiteral("Dernier numéro de justificatif individuel attribué :"), justifs);
    lblDernierNumero->setObjectName(QStringLiteral("lblDernierNumero"));
    memNumJustif = new QLineEdit(justifs);
    memNumJustif->setObjectName(QStringLiteral("memNumJustif"));
    memNumJustif->setMaxLength(3);
    memNumJustif->setMaximumWidth(50);
    hn->addWidget(lblDernierNumero);
    hn->addWidget(memNumJustif);
    hn->addStretch();
    vj->addLayout(hn);

    auto *identite = new QGroupBox(TabAnnuel);
    auto *vi = new QVBoxLayout(identite);
    ImagePhoto = new QLabel(identite);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(96, 120);
    ImagePhoto->setFrameShape(QFrame::Box);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    lblNom = new QLabel(identite);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    QFont fn = lblNom->font();
    fn.setBold(true);
    lblNom->setFont(fn);
    lblClasse = new QLabel(identite);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblAge = new QLabel(identite);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    vi->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
    vi->addWidget(lblNom);
    vi->addWidget(lblClasse);
    vi->addWidget(lblAge);
    vi->addStretch();

    auto *initiales = new QGroupBox(QStringLiteral("Absences Initiales :"), TabAnnuel);
    auto *hi = new QHBoxLayout(initiales);
    hi->addWidget(new QLabel(QStringLiteral("Total de demi-jour d'absences injustifiées avant inscription:"),
                             initiales));
    memAbsInit = new QLineEdit(initiales);
    memAbsInit->setObjectName(QStringLiteral("memAbsInit"));
    memAbsInit->setMaxLength(3);
    memAbsInit->setMaximumWidth(50);
    hi->addWidget(memAbsInit);
    hi->addStretch();

    grille->addWidget(absences, 0, 0);
    grille->addWidget(identite, 0, 1, 2, 1);
    grille->addWidget(retards, 1, 0);
    grille->addWidget(justifs, 2, 0, 1, 2);
    grille->addWidget(initiales, 3, 0, 1, 2);
    grille->setRowStretch(2, 1);

    // Leaving the field or Enter (which also selects the text) writes it.
    connect(memAbsInit, &QLineEdit::editingFinished, this, &TFrmRecapAbsence::memAbsInitExit);
    connect(memAbsInit, &QLineEdit::returnPressed, memAbsInit, &QLineEdit::selectAll);
    // editingFinished is emitted on Enter and again when the field loses the focus, so the handler
    // relies on the field's modified flag to do its work once.
    connect(memNumJustif, &QLineEdit::editingFinished, this, &TFrmRecapAbsence::memNumJustifExit);
    connect(memNumJustif, &QLineEdit::returnPressed, memNumJustif, &QLineEdit::selectAll);
}

void TFrmRecapAbsence::ConstruitMensuel()
{
    TabMensuel = new QWidget;
    TabMensuel->setObjectName(QStringLiteral("TabMensuel"));
    PageControl1->addTab(TabMensuel, QStringLiteral("Total Périodique"));
    auto *v = new QVBoxLayout(TabMensuel);
    panTitreMensuel = new QLabel(TabMensuel);
    panTitreMensuel->setObjectName(QStringLiteral("panTitreMensuel"));
    panTitreMensuel->setAlignment(Qt::AlignCenter);
    panTitreMensuel->setFrameShape(QFrame::Panel);
    QFont f = panTitreMensuel->font();
    f.setBold(true);
    panTitreMensuel->setFont(f);
    v->addWidget(panTitreMensuel);

    auto *hm = new QHBoxLayout;
    rbMois = new QRadioButton(QStringLiteral("Total du mois de:"), TabMensuel);
    rbMois->setObjectName(QStringLiteral("rbMois"));
    cbMois = new QComboBox(TabMensuel);
    cbMois->setObjectName(QStringLiteral("cbMois"));
    cbMois->addItems(MoisStatistiques());
    hm->addWidget(rbMois);
    hm->addWidget(cbMois);
    hm->addStretch();
    v->addLayout(hm);
    auto *hp = new QHBoxLayout;
    rbIntervalle = new QRadioButton(QStringLiteral("Total périodique:"), TabMensuel);
    rbIntervalle->setObjectName(QStringLiteral("rbIntervalle"));
    dtPeriode1 = DateRecap(TabMensuel, "dtPeriode1");
    dtPeriode2 = DateRecap(TabMensuel, "dtPeriode2");
    hp->addWidget(rbIntervalle);
    hp->addWidget(dtPeriode1);
    hp->addWidget(new QLabel(QStringLiteral("au"), TabMensuel));
    hp->addWidget(dtPeriode2);
    hp->addStretch();
    v->addLayout(hp);
    // Checked before the signals are connected, so that building the page triggers no calculation.
    // The two radio buttons share a parent and exclude each other.
    rbMois->setChecked(true);

    auto *chiffres = new QGroupBox(TabMensuel);
    auto *fc = new QFormLayout(chiffres);
    lblPeriodJNJ = ChiffreRecap(chiffres, "lblPeriodJNJ", Qt::red);
    lblPeriodJJ = ChiffreRecap(chiffres, "lblPeriodJJ", Qt::blue);
    lblPeriodeJT = ChiffreRecap(chiffres, "lblPeriodeJT", Qt::blue);
    lblHeuresNJ = ChiffreRecap(chiffres, "lblHeuresNJ", Qt::red);
    lblHeuresJ = ChiffreRecap(chiffres, "lblHeuresJ", Qt::blue);
    lblHeuresT = ChiffreRecap(chiffres, "lblHeuresT", Qt::blue);
    fc->addRow(QStringLiteral("Nombre de demi-jour non justifiés:"), lblPeriodJNJ);
    fc->addRow(QStringLiteral("Nombre de demi-jour justifiés:"), lblPeriodJJ);
    fc->addRow(QStringLiteral("Nombre total de demi-jour d'absence:"), lblPeriodeJT);
    fc->addRow(QStringLiteral("Nombre d'heures non justifiées:"), lblHeuresNJ);
    fc->addRow(QStringLiteral("Nombre d'heures justifiées:"), lblHeuresJ);
    fc->addRow(QStringLiteral("Nombre total d'heures d'absence:"), lblHeuresT);
    v->addWidget(chiffres);
    v->addStretch();

    // One refresh serves the four controls, and it does nothing while FormShow is setting them or
    // while another tab is shown; RafraichitPage computes the totals when this tab comes back.
    auto rafraichit = [this] {
        if (!m_chargement && PageControl1->currentWidget() == TabMensuel)
            AfficheTotauxPeriode();
    };
    // Connecting one button of the pair is enough: checking rbIntervalle unchecks rbMois, which
    // emits toggled too. Connecting both would compute the totals twice at each switch.
    connect(rbMois, &QRadioButton::toggled, this, rafraichit);
    connect(cbMois, &QComboBox::currentIndexChanged, this, rafraichit);
    connect(dtPeriode1, &QDateEdit::dateChanged, this, rafraichit);
    connect(dtPeriode2, &QDateEdit::dateChanged, this, rafraichit);
}

void TFrmRecapAbsence::ConstruitIrreguliers()
{
    TabEleveIrregulier = new QWidget;
    TabEleveIrregulier->setObjectName(QStringLiteral("TabEleveIrregulier"));
    PageControl1->addTab(TabEleveIrregulier, QStringLiteral("Elèves Irréguliers"));
    auto *v = new QVBoxLayout(TabEleveIrregulier);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Liste des élèves comptant plus de: "), TabEleveIrregulier));
    cmbListe = new QComboBox(TabEleveIrregulier);
    cmbListe->setObjectName(QStringLiteral("cmbListe"));
    cmbListe->setMinimumWidth(320);
    h->addWidget(cmbListe);
    h->addStretch();
    v->addLayout(h);
    ListView1 =
        ListeRecap(TabEleveIrregulier, "ListView1",
                   {QStringLiteral("Nom de l'élève"), QStringLiteral("Matricule"), QStringLiteral("Total "),
                    QStringLiteral("Classe"), QStringLiteral("Âge"), QStringLiteral("Date courrier")});
    // The second width belongs to the matricule, hidden on screen and widened just while
    // ImprimeListeSeuil prepares its report.
    const int largeurs[] = {220, 0, 60, 90, 60, 100};
    for (int c = 0; c < 6; ++c)
        ListView1->setColumnWidth(c, largeurs[c]);
    ListView1->setColumnHidden(kColonneMatriculeRecap, true);
    v->addWidget(ListView1, 1);
    // activated is emitted by the user's choice and not by code, so filling the combo box in
    // FormShow starts no search. Choosing the same threshold again does reread the list.
    connect(cmbListe, &QComboBox::activated, this, &TFrmRecapAbsence::cmbListeChange);
    // Clicking a title sorts in ascending order each time, without toggling. The comparison is the
    // one in TLigneRecapAbsence.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { ListView1->sortItems(c, Qt::AscendingOrder); });
}

void TFrmRecapAbsence::ConstruitAbsencesIrregulieres()
{
    TabAbsencesIrreguliere = new QWidget;
    TabAbsencesIrreguliere->setObjectName(QStringLiteral("TabAbsencesIrreguliere"));
    PageControl1->addTab(TabAbsencesIrreguliere, QStringLiteral("Absences irrégulières"));
    auto *v = new QVBoxLayout(TabAbsencesIrreguliere);
    auto *hp = new QHBoxLayout;
    dtDateDebut = DateRecap(TabAbsencesIrreguliere, "dtDateDebut");
    dtDateFin = DateRecap(TabAbsencesIrreguliere, "dtDateFin");
    hp->addWidget(new QLabel(QStringLiteral("pour la période du"), TabAbsencesIrreguliere));
    hp->addWidget(dtDateDebut);
    hp->addWidget(new QLabel(QStringLiteral("au"), TabAbsencesIrreguliere));
    hp->addWidget(dtDateFin);
    hp->addStretch();
    v->addLayout(hp);

    // The three radio buttons are children of this box, which makes them exclusive although they
    // sit in different layouts. A criterion added with another parent would no longer uncheck the
    // others.
    auto *criteres = new QGroupBox(QStringLiteral("Critères de calcul"), TabAbsencesIrreguliere);
    auto *g = new QGridLayout(criteres);
    rbTotDemiJour = new QRadioButton(
        QStringLiteral("Liste des élèves dont le total de demi-jours d'absences injustifiées "), criteres);
    rbTotDemiJour->setObjectName(QStringLiteral("rbTotDemiJour"));
    cmbCondition = new QComboBox(criteres);
    cmbCondition->setObjectName(QStringLiteral("cmbCondition"));
    cmbCondition->addItems(TextesConditions());
    edDemiJour1 = new QLineEdit(QStringLiteral("1"), criteres);
    edDemiJour1->setObjectName(QStringLiteral("edDemiJour1"));
    edDemiJour1->setMaximumWidth(50);
    lblEt = new QLabel(QStringLiteral("et"), criteres);
    edDemiJour2 = new QLineEdit(criteres);
    edDemiJour2->setObjectName(QStringLiteral("edDemiJour2"));
    edDemiJour2->setMaximumWidth(50);
    lblDemiJour2 = new QLabel(QStringLiteral("demi jour(s)."), criteres);
    auto *h1 = new QHBoxLayout;
    h1->addWidget(cmbCondition);
    h1->addWidget(edDemiJour1);
    h1->addWidget(new QLabel(QStringLiteral("demi jour(s)"), criteres));
    h1->addWidget(lblEt);
    h1->addWidget(edDemiJour2);
    h1->addWidget(lblDemiJour2);
    h1->addStretch();
    g->addWidget(rbTotDemiJour, 0, 0);
    g->addLayout(h1, 1, 0);
    rbHeureInjus =
        new QRadioButton(QStringLiteral("Liste des élèves dont le total d'heure d'absences quotidienne "
                                        "(injustifiées) est égal ou supérieur à"),
                         criteres);
    rbHeureInjus->setObjectName(QStringLiteral("rbHeureInjus"));
    edHeureInjus = new QLineEdit(QStringLiteral("6"), criteres);
    edHeureInjus->setObjectName(QStringLiteral("edHeureInjus"));
    edHeureInjus->setMaximumWidth(50);
    auto *h2 = new QHBoxLayout;
    h2->addWidget(rbHeureInjus);
    h2->addWidget(edHeureInjus);
    h2->addWidget(new QLabel(QStringLiteral("heure(s)"), criteres));
    h2->addStretch();
    g->addLayout(h2, 2, 0);
    rbHeureTot =
        new QRadioButton(QStringLiteral("Liste des élèves dont le total d'heure d'absences quotidienne "
                                        "(justifiées et injustifiées) est égal ou supérieur à"),
                         criteres);
    rbHeureTot->setObjectName(QStringLiteral("rbHeureTot"));
    edHeureTotale = new QLineEdit(QStringLiteral("6"), criteres);
    edHeureTotale->setObjectName(QStringLiteral("edHeureTotale"));
    edHeureTotale->setMaximumWidth(50);
    auto *h3 = new QHBoxLayout;
    h3->addWidget(rbHeureTot);
    h3->addWidget(edHeureTotale);
    h3->addWidget(new QLabel(QStringLiteral("heure(s)"), criteres));
    h3->addStretch();
    g->addLayout(h3, 3, 0);
    v->addWidget(criteres);

    auto *hr = new QHBoxLayout;
    hr->addWidget(new QLabel(QStringLiteral("Résultat"), TabAbsencesIrreguliere));
    lblResultat = new QLabel(TabAbsencesIrreguliere);
    lblResultat->setObjectName(QStringLiteral("lblResultat"));
    hr->addWidget(lblResultat, 1);
    btnCalcul = new QPushButton(QStringLiteral("Calculer"), TabAbsencesIrreguliere);
    btnCalcul->setObjectName(QStringLiteral("btnCalcul"));
    btnCalcul->setToolTip(QStringLiteral("Calculer les statistiques"));
    hr->addWidget(btnCalcul);
    v->addLayout(hr);
    ListView2 = ListeRecap(TabAbsencesIrreguliere, "ListView2",
                           {QStringLiteral("Nom de l'élève"), QStringLiteral("Âge"), QStringLiteral("Total "),
                            QStringLiteral("Classe"), QStringLiteral("Implantation")});
    const int largeurs[] = {220, 60, 60, 90, 150};
    for (int c = 0; c < 5; ++c)
        ListView2->setColumnWidth(c, largeurs[c]);
    v->addWidget(ListView2, 1);

    connect(btnCalcul, &QPushButton::clicked, this, &TFrmRecapAbsence::btnCalculClick);
    connect(ListView2->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { ListView2->sortItems(c, Qt::AscendingOrder); });
    // A change of criterion emits toggled twice, once for the button left and once for the button
    // chosen. Only the checked one goes on, so the list is computed once.
    for (QRadioButton *rb : {rbTotDemiJour, rbHeureInjus, rbHeureTot})
        connect(rb, &QRadioButton::toggled, this, [this](bool coche) {
            if (coche)
                ChangementCritere();
        });
    // Goes straight to the calculation, with sorting by name, instead of through
    // ChangementCritere. It skips a closed year, where the half-day list is computed on request.
    connect(cmbCondition, &QComboBox::currentIndexChanged, this, [this] {
        ActiveChampsCritere();
        if (!m_chargement && !(m_ecole && m_ecole->AnneePassee))
            CalculeAbsencesIrregulieres(true);
    });
    // Each keystroke or date change computes the list again; in a closed year ChangementCritere
    // holds back the half-day criterion.
    for (QLineEdit *e : {edDemiJour1, edDemiJour2, edHeureInjus, edHeureTotale})
        connect(e, &QLineEdit::textChanged, this, [this] { ChangementCritere(); });
    for (QDateEdit *d : {dtDateDebut, dtDateFin})
        connect(d, &QDateEdit::dateChanged, this, [this] { ChangementCritere(); });
}

// Updates the fields first, even when no calculation follows, so that what can be typed matches
// the chosen criterion. The list itself is computed only when its tab is visible and FormShow
// isn't setting values.
void TFrmRecapAbsence::ChangementCritere()
{
    ActiveChampsCritere();
    if (m_chargement || PageControl1->currentWidget() != TabAbsencesIrreguliere)
        return;
    // A closed year's half-day list waits for btnCalcul.
    if (rbTotDemiJour->isChecked() && m_ecole && m_ecole->AnneePassee)
        return;
    CalculeAbsencesIrregulieres(false);
}

// Keeps a single criterion editable. The second bound and its labels are shown just for the Entre
// condition, whichever radio button is checked, while the hour fields are locked rather than
// hidden so that their values stay readable.
void TFrmRecapAbsence::ActiveChampsCritere()
{
    const bool demi = rbTotDemiJour->isChecked();
    const bool entre = Condition() == TConditionDemiJours::Entre;
    edDemiJour1->setReadOnly(!demi);
    cmbCondition->setEnabled(demi);
    edDemiJour2->setReadOnly(!demi);
    for (QWidget *w : std::initializer_list<QWidget *>{lblEt, edDemiJour2, lblDemiJour2})
        w->setVisible(entre);
    edHeureInjus->setReadOnly(!rbHeureInjus->isChecked());
    edHeureTotale->setReadOnly(!rbHeureTot->isChecked());
}

// The index becomes the enum value, so the texts of TextesConditions must stay in the order of
// TConditionDemiJours. Without a selection the index is -1, which clamps to 0; nothing outside 0
// to 4 reaches the cast.
TConditionDemiJours TFrmRecapAbsence::Condition() const
{
    return static_cast<TConditionDemiJours>(std::clamp(cmbCondition->currentIndex(), 0, 4));
}

// Reads the main window's menu item at each call. Without a main window or a menu item the answer
// is false, which leaves those pupils out.
bool TFrmRecapAbsence::AfficherSortis() const
{
    TFrmMain *main = TFrmMain::Instance();
    return main && main->mnuEleveSortis && main->mnuEleveSortis->isChecked();
}

// Puts the window in its starting state, then refreshes once. SetEcole must have been called
// before, since the year decides the default dates, the Calculer button and the site column.
void TFrmRecapAbsence::FormShow()
{
    m_chargement = true;
    const bool cloturee = m_ecole && m_ecole->AnneePassee;
    btnCalcul->setVisible(cloturee);
    const QDate aujourdhui = Clock::Today().ToDate();
    // A closed year covers the whole school year: for AnneeScolaire 2023, from 15/08/2023 to
    // 15/07/2024. An open year starts with today as both bounds.
    if (cloturee) {
        dtDateDebut->setDate(QDate(m_ecole->AnneeScolaire, 8, 15));
        dtDateFin->setDate(QDate(m_ecole->AnneeScolaire + 1, 7, 15));
    } else {
        dtDateDebut->setDate(aujourdhui);
        dtDateFin->setDate(aujourdhui);
    }
    cmbCondition->setCurrentIndex(0);
    // Done at the first display only, so that a threshold or an interval chosen earlier survives a
    // later FormShow. The thresholds are read into m_seuils in the combo box's order, which lets
    // its index serve as the index in m_seuils.
    if (m_premierAffichage) {
        m_premierAffichage = false;
        m_seuils = SeuilsLettres();
        cmbListe->clear();
        for (const TSeuilLettre &s : m_seuils)
            cmbListe->addItem(s.texte);
        // Adding the first item selects it; going back to -1 leaves the threshold list empty until
        // the user chooses.
        cmbListe->setCurrentIndex(-1);
        dtPeriode1->setDate(aujourdhui);
        dtPeriode2->setDate(aujourdhui);
    }
    const bool sites = m_ecole && m_ecole->IsMultiImplantation();
    ListView2->setColumnHidden(4, !sites);
    if (sites)
        ListView2->setColumnWidth(4, 150);
    rbTotDemiJour->setChecked(true);
    ActiveChampsCritere();
    // Changing the tab emits currentChanged, but RafraichitPage returns while m_chargement is set.
    // The explicit call after the flag is cleared refreshes the page exactly once, even if this
    // tab was already the current one.
    PageControl1->setCurrentWidget(TabAnnuel);
    m_chargement = false;
    RafraichitPage();
}

// Single entry point for a change of tab, pupil or year. Each page reads its own controls again,
// so nothing has to be carried from one tab to another.
void TFrmRecapAbsence::RafraichitPage()
{
    if (m_chargement)
        return;
    QWidget *page = PageControl1->currentWidget();
    if (page == TabAnnuel)
        AfficheRecapitulatif();
    else if (page == TabMensuel)
        AfficheTotauxPeriode();
    else if (page == TabEleveIrregulier)
        cmbListeChange();
    else if (page == TabAbsencesIrreguliere) {
        // Same exception as in ChangementCritere: a closed year's half-day list waits for the
        // button, while the hour criteria are computed at once.
        if (!(rbTotDemiJour->isChecked() && m_ecole && m_ecole->AnneePassee))
            CalculeAbsencesIrregulieres(false);
    }
}

// Creates the rows once for the life of the window, as soon as a year is known. m_comptesModeles
// and m_idsModeles grow together, so that one index gives both a label and its model. Identifiers
// are kept rather than pointers, because the models belong to a year that can be replaced.
void TFrmRecapAbsence::ConstruitLignesJustificatifs()
{
    if (m_lignesConstruites || !m_ecole)
        return;
    m_lignesConstruites = true;
    QWidget *contenu = ScrollBox1->widget();
    TModeleJustificatifs *modeles = m_ecole->GetModeleJustificatifs();
    int r = 0;
    for (int i = 0; modeles && i < modeles->Count(); ++i) {
        // The models with these two identifiers get no row. `r` counts the rows really made, so
        // skipping a model leaves no gap.
        const TModeleJustificatif *m = modeles->GetItem(i);
        if (m->Id == kModelePresent || m->Id == kModelePresentRepas)
            continue;
        // Rows are 29 pixels apart: the third one has r = 2, so y = 58, and its labels run from 60
        // to 83.
        const int y = 29 * r;
        auto *code = new QLabel(m->Code, contenu);
        code->setGeometry(4, y + 2, 23, 23);
        code->setAlignment(Qt::AlignCenter);
        code->setStyleSheet(QStringLiteral("border: 1px solid grey; font-weight: bold; color: %1;")
                                .arg(CouleurModele(m->Couleur).name()));
        auto *libelle = new QLabel(m->Libelle, contenu);
        libelle->setGeometry(32, y + 2, 217, 23);
        auto *compte = new QLabel(contenu);
        compte->setObjectName(QStringLiteral("lblCompteModele%1").arg(m->Id));
        compte->setGeometry(254, y + 2, 40, 23);
        compte->setAlignment(Qt::AlignCenter);
        compte->setStyleSheet(QStringLiteral("border: 1px solid white; font-weight: bold;"));
        compte->setProperty("tag", 100 + r);
        m_comptesModeles << compte;
        m_idsModeles << m->Id;
        ++r;
    }
    // The area scrolls on this size, so it must follow the rows: five rows give 29 * 5 + 4 = 149
    // pixels. The floor of 10 keeps a valid height when there are no rows.
    contenu->resize(300, std::max(29 * r + 4, 10));
}

// The rows are built before the pupil is tested, so they are there even when no one is selected.
// This method is also the last step of both edit handlers, which brings the stored values back on
// screen after a write or a failure.
void TFrmRecapAbsence::AfficheRecapitulatif()
{
    ConstruitLignesJustificatifs();
    if (!m_eleve) {
        lblNom->clear();
        memAbsInit->clear();
        return;
    }
    TEleve &e = *m_eleve;
    QImage photo;
    // The picture is scaled to fit the frame of 96 by 120 without being distorted. Without a
    // usable photo the label is cleared, so the previous pupil's face doesn't stay.
    if (e.GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        ImagePhoto->clear();
    lblNom->setText(e.GetNomPrenom());
    lblClasse->setText(e.Classe ? e.Classe->GetLibelle() : QString());
    lblAge->setText(QString::number(e.GetAge()) + QStringLiteral(" ans"));

    const TRecapitulatifAnnuel r = RecapitulatifAnnuelEleve(e);
    lblTotalAbsNJ->setText(QString::number(r.absNonJustifiees));
    lblTotalAbs->setText(QString::number(r.absTotal));
    lblTotalAbsJus->setText(QString::number(r.absJustifiees));
    lblTotalRetNJ->setText(QString::number(r.retNonJustifies));
    lblTotalRet->setText(QString::number(r.retTotal));
    lblTotalRetJus->setText(QString::number(r.retJustifies));
    memAbsInit->setText(QString::number(r.absencesInitiales));
    // The modified flag tells a value typed by the user from one put here by the program; both
    // edit handlers return at once when it is not set.
    memAbsInit->setModified(false);
    // The two numbers as displayed are kept to be passed with the new value when writing.
    // Comparing with them is how a change made on another station since the display is noticed for
    // the justification number.
    m_absInitAffiche = r.absencesInitiales;
    m_compteurAffiche = r.compteurAbs;
    // A counter of -1 means that this pupil has no individual numbering: the field is emptied and
    // disabled, and memNumJustifExit writes nothing in that case.
    const bool numerote = r.compteurAbs != -1;
    lblDernierNumero->setEnabled(numerote);
    memNumJustif->setEnabled(numerote);
    memNumJustif->setText(numerote ? QString::number(r.compteurAbs) : QString());
    memNumJustif->setModified(false);

    TAbsences *registre = e.GetAbsences();
    TModeleJustificatifs *modeles = m_ecole ? m_ecole->GetModeleJustificatifs() : nullptr;
    for (qsizetype i = 0; i < m_comptesModeles.size(); ++i) {
        // The model is looked up by identifier in the current year at each display. When it isn't
        // found there, the counter is left blank rather than showing 0.
        const TModeleJustificatif *m = modeles ? modeles->FindById(m_idsModeles.at(i)) : nullptr;
        m_comptesModeles.at(i)->setText(m ? QString::number(registre->CountModele(m)) : QString());
    }
}

// The month is resolved against the school year, with 0 standing in when no year is set. The
// interval is returned as typed, without checking here that the first date comes before the
// second.
TBornesPeriode TFrmRecapAbsence::PeriodeMensuelle() const
{
    if (rbMois->isChecked())
        return BornesMoisStatistiques(cbMois->currentIndex(), m_ecole ? m_ecole->AnneeScolaire : 0);
    return {TDateTime::FromDate(dtPeriode1->date()), TDateTime::FromDate(dtPeriode2->date())};
}

// Called when the tab appears and whenever one of its controls changes. Without a pupil the title
// and the figures are blank, so that the previous pupil's totals don't remain.
void TFrmRecapAbsence::AfficheTotauxPeriode()
{
    panTitreMensuel->setText(m_eleve ? m_eleve->GetNomPrenom() : QString());
    for (QLabel *l : {lblHeuresNJ, lblHeuresJ, lblHeuresT})
        l->clear();
    if (!m_eleve) {
        for (QLabel *l : {lblPeriodJNJ, lblPeriodJJ, lblPeriodeJT})
            l->clear();
        return;
    }
    const TTotauxPeriode t = TotauxPeriodeEleve(*m_eleve, PeriodeMensuelle());
    lblPeriodeJT->setText(QString::number(t.total));
    lblPeriodJNJ->setText(QString::number(t.nonJustifies));
    lblPeriodJJ->setText(QString::number(t.justifies));
}

// Writes the initial absences when the user really changed them. With 4 stored, typing 6 asks for
// the right and writes it, typing 4 again does nothing, and typing -1 or a text warns and puts 4
// back. Zero is accepted.
void TFrmRecapAbsence::memAbsInitExit()
{
    if (!m_eleve || !memAbsInit->isModified())
        return;
    // Cleared before a message can open: a warning takes the focus, which emits editingFinished
    // again, and the handler would otherwise run a second time on the same text.
    memAbsInit->setModified(false);
    TAbsences *registre = m_eleve->GetAbsences();
    const int stocke = registre->GetAbsenceInit();
    const std::optional<int> valeur = EntierSaisi(memAbsInit->text());
    if (!valeur || *valeur < 0) {
        ShowWarning(QStringLiteral("Le total de demi-jours d'absences avant inscription doit être un nombre "
                                   "entier positif : rien n'a été enregistré."));
        memAbsInit->setText(QString::number(stocke));
        return;
    }
    if (*valeur == stocke)
        return;
    // The right is checked once the value is known to be valid and different, so an unchanged
    // field raises no question. A refusal puts the stored number back.
    if (!CheckDroitModification(m_ecole, m_eleve, m_codeUtilisateur)) {
        memAbsInit->setText(QString::number(stocke));
        return;
    }
    try {
        // The value displayed goes along with the new one. An Exception is shown as a warning, and
        // the refresh below then reads the register again, so the field ends on what is stored
        // whether or not the write succeeded.
        registre->SetAbsenceInit(*valeur, m_absInitAffiche);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    AfficheRecapitulatif();
}

// Follows the same path as memAbsInitExit for the individual justification number, with two
// differences: a pupil without numbering is left alone, and a conflict is reported by the return
// value.
void TFrmRecapAbsence::memNumJustifExit()
{
    if (!m_eleve || !memNumJustif->isModified())
        return;
    memNumJustif->setModified(false);
    const int stocke = m_eleve->GetCompteurAbs();
    if (stocke == -1)
        return;
    const std::optional<int> valeur = EntierSaisi(memNumJustif->text());
    if (!valeur || *valeur < 0) {
        ShowWarning(
            QStringLiteral("Le numéro de justificatif individuel doit être un nombre entier positif : "
                           "rien n'a été enregistré."));
        memNumJustif->setText(QString::number(stocke));
        return;
    }
    if (*valeur == stocke)
        return;
    if (!CheckDroitModification(m_ecole, m_eleve, m_codeUtilisateur)) {
        memNumJustif->setText(QString::number(stocke));
        return;
    }
    try {
        // False means that the stored number no longer matches the one displayed. Nothing is
        // written then, and the refresh below shows the other station's number before the user
        // tries again.
        if (!m_eleve->SetCompteurAbs(*valeur, m_compteurAffiche))
            ShowWarning(QStringLiteral("Le numéro de justificatif individuel a été modifié par un autre poste "
                                       "depuis son affichage : rien n'a été enregistré."));
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    AfficheRecapitulatif();
}

// Reads the year's document models once, into plain copies, then filters them at each call for the
// threshold selected in cmbListe. A change of year empties the copies and resets the flag. The
// order of the result matters: ImprimeLettres finds the chosen letter by its position in this
// list.
QList<TModeleLettreAbsence> TFrmRecapAbsence::ModelesDuSeuil()
{
    if (!m_modelesLus && m_ecole) {
        m_modelesLus = true;
        if (TModelesDocuments *modeles = m_ecole->GetModelesDocuments())
            for (int i = 0; i < modeles->Count(); ++i)
                if (const TModeleDocument *m = modeles->GetItem(i))
                    m_modelesLettres.append({m->Id, m->Libelle, m->Famille, m->SousFamille, m->Obsolete});
    }
    return ModelesLettresSeuil(m_modelesLettres, cmbListe->currentIndex());
}

// Date for one pupil, from his own documents, used after a letter is printed. The full list takes
// its dates from DatesCourrierSeuil instead, so both must apply the same threshold and models.
QString TFrmRecapAbsence::DateCourrier(TEleve &eleve)
{
    TDocumentsEleve *documents = eleve.GetDocuments();
    if (!documents)
        return {};
    return DateCourrierSeuil(*documents, cmbListe->currentIndex(), ModelesDuSeuil(), m_seuils);
}

// The list is emptied before the checks, so having no year or no threshold leaves it blank instead
// of keeping the former one.
void TFrmRecapAbsence::cmbListeChange()
{
    ListView1->clear();
    const int index = cmbListe->currentIndex();
    if (!m_ecole || index < 0 || index >= m_seuils.size())
        return;
    // Override cursors are stacked, so each one set must be restored once. The catch block does it
    // on the failing path and passes the exception on, otherwise the waiting cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The letter dates of the whole year in one statement, not one log a row.
        const QHash<int, QString> dates =
            DatesCourrierSeuil(m_ecole->AnneeScolaire, index, ModelesDuSeuil(), m_seuils);
        QList<QTreeWidgetItem *> lignes;
        for (const TLigneStatistique &l : ElevesSeuil(*m_ecole, m_seuils.at(index))) {
            TEleve &e = *l.eleve;
            // These pupils are left out here whatever the menu says, unlike in ListView2, where
            // AfficherSortis decides.
            if (e.FlgSortie)
                continue;
            // A pupil missing from the map gets an empty text, which also means no image in the
            // row below.
            const QString date = dates.value(e.ELEVE_ID);
            auto *ligne = new TLigneRecapAbsence(nullptr,
                                                 {e.GetNomPrenom(), e.GetMatriculeCle(), l.total,
                                                  e.Classe ? e.Classe->GetLibelle() : QString(),
                                                  QString::number(e.GetAge()) + QStringLiteral(" ans"), date},
                                                 -1);
            // The identifier is kept in the first column's data: OffreImpression and
            // RafraichitDateCourrier use it to find the pupil, and it stays right after the rows
            // are sorted.
            ligne->setData(0, kRoleEleve, e.ELEVE_ID);
            // IsDateLibre takes precedence over the letter date: such a pupil gets image 3 even
            // with a date. Otherwise a date gives 11 and no date gives no image.
            MarqueImageRecap(ligne, e.IsDateLibre() ? 3 : (date.isEmpty() ? -1 : 11));
            lignes << ligne;
        }
        ListView1->addTopLevelItems(lignes);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TFrmRecapAbsence::btnCalculClick()
{
    CalculeAbsencesIrregulieres(false);
}

// Fills ListView2 from the criterion checked, over the two dates. `trier` orders the pupils by
// name and class; without it they stay in the order the calculation returned. Rows and count are
// rebuilt from nothing at each call, so the result doesn't depend on the former list.
void TFrmRecapAbsence::CalculeAbsencesIrregulieres(bool trier)
{
    ListView2->clear();
    lblResultat->clear();
    if (!m_ecole)
        return;
    const TDateTime du = TDateTime::FromDate(dtDateDebut->date());
    const TDateTime au = TDateTime::FromDate(dtDateFin->date());
    QList<TLigneStatistique> eleves;
    // Exactly one criterion is used, with the last branch serving when neither of the first two is
    // checked. The two hour lists differ by their flag: true counts unjustified hours alone, false
    // counts justified ones too, as the labels of the buttons say.
    if (rbTotDemiJour->isChecked())
        eleves = ElevesDemiJours(
            *m_ecole,
            BornesDemiJours(Condition(), NombreSaisi(edDemiJour1->text()), NombreSaisi(edDemiJour2->text())),
            du, au);
    else if (rbHeureInjus->isChecked())
        eleves = ElevesHeuresJour(*m_ecole, NombreSaisi(edHeureInjus->text(), 999), true, du, au);
    else
        eleves = ElevesHeuresJour(*m_ecole, NombreSaisi(edHeureTotale->text(), 999), false, du, au);
    // Name first, then class label to separate namesakes. Both comparisons follow the locale, and
    // a pupil without a class compares with an empty label. The sort is stable, so full ties keep
    // the order they came in.
    if (trier)
        std::stable_sort(
            eleves.begin(), eleves.end(), [](const TLigneStatistique &a, const TLigneStatistique &b) {
                const int n = QString::localeAwareCompare(a.eleve->GetNomPrenom(), b.eleve->GetNomPrenom());
                if (n != 0)
                    return n < 0;
                const QString ca = a.eleve->Classe ? a.eleve->Classe->GetLibelle() : QString();
                const QString cb = b.eleve->Classe ? b.eleve->Classe->GetLibelle() : QString();
                return QString::localeAwareCompare(ca, cb) < 0;
            });
    const bool sortis = AfficherSortis();
    const bool sites = m_ecole->IsMultiImplantation();
    QList<QTreeWidgetItem *> lignes;
    for (const TLigneStatistique &l : eleves) {
        TEleve &e = *l.eleve;
        // Pupils with this flag appear only when the menu asks for them, and then carry image 6.
        // The test comes before the row is made, so the total displayed counts just the rows
        // visible.
        if (e.FlgSortie && !sortis)
            continue;
        QStringList textes{e.GetNomPrenom(), QString::number(e.GetAge()) + QStringLiteral(" ans"), l.total,
                           e.Classe ? e.Classe->GetLibelle() : QString()};
        // The fifth text is added under the same condition that FormShow uses to show the fifth
        // column, so the two must change together.
        if (sites)
            textes << (e.Classe ? e.Classe->GetLibelleImplantation() : QString());
        auto *ligne = new TLigneRecapAbsence(nullptr, textes, kColonneTotalListe2);
        ligne->setData(0, kRoleEleve, e.ELEVE_ID);
        MarqueImageRecap(ligne, e.FlgSortie ? 6 : -1);
        lignes << ligne;
    }
    ListView2->addTopLevelItems(lignes);
    lblResultat->setText(QStringLiteral(" Nombre total d'élève : ") + QString::number(lignes.size()));
}

// Brings one row up to date after printing, without running the threshold search again. The
// documents are released first, so that the date is worked out from documents fetched anew,
// including a letter just recorded. A pupil not in the list changes nothing; one unknown to the
// year ends the search.
void TFrmRecapAbsence::RafraichitDateCourrier(int eleveId)
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *ligne = ListView1->topLevelItem(i);
        if (ligne->data(0, kRoleEleve).toInt() != eleveId)
            continue;
        TEleve *e = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
        if (!e)
            return;
        e->ReleaseDocuments();
        const QString date = DateCourrier(*e);
        ligne->setText(5, date);
        MarqueImageRecap(ligne, e->IsDateLibre() ? 3 : (date.isEmpty() ? -1 : 11));
    }
}

// Receives the messages of the main window. Events that aren't window messages go to QWidget. An
// Exception is shown here because Qt doesn't support exceptions leaving an event handler.
void TFrmRecapAbsence::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    try {
        switch (static_cast<int>(event->type())) {
        case MSG_ELEVE_SELECTIONNE:
            // The pupil is remembered on any tab, but a refresh follows only on the two pages
            // about one pupil. The two lists don't depend on the selection, and recomputing them
            // at each click would be slow and lose the current row.
            m_eleve = m->WParamAs<TEleve>();
            if (PageControl1->currentWidget() != TabEleveIrregulier &&
                PageControl1->currentWidget() != TabAbsencesIrreguliere)
                RafraichitPage();
            break;
        case MSG_ANNEE_CHANGEE:
            // The year shown before is gone with its pupils.
            m_eleve = nullptr;
            if (TFrmMain *main = TFrmMain::Instance())
                m_ecole = main->Ecole();
            // The copied letter models belong to the former year; clearing them with the flag
            // makes ModelesDuSeuil read the new year's models at its next call.
            m_modelesLettres.clear();
            m_modelesLus = false;
            RafraichitPage();
            break;
        case MSG_IMPRESSION:
            OffreImpression();
            break;
        case MSG_CHOIX_IMPRESSION:
            if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
                ImprimeChoix(*choix);
            break;
        default:
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Forgets the pupil, so that a window closed but not yet destroyed no longer points to him.
void TFrmRecapAbsence::closeEvent(QCloseEvent *event)
{
    m_eleve = nullptr;
    event->accept();
}

// The criterion tab has a single report and prints it at once. The threshold tab offers several,
// so it sends an offer to the windows and the choice comes back as MSG_CHOIX_IMPRESSION. The two
// pupil tabs print nothing.
void TFrmRecapAbsence::OffreImpression()
{
    QWidget *page = PageControl1->currentWidget();
    if (page == TabAbsencesIrreguliere) {
        ImprimeIrregulieres();
        return;
    }
    const int index = cmbListe->currentIndex();
    if (page != TabEleveIrregulier || index < 0 || index >= m_seuils.size())
        return;
    TPrintOfferMessage offre;
    QTreeWidgetItem *ligne = ListView1->currentItem();
    // With no current row the offer carries 0, meaning that no pupil is chosen beforehand.
    offre.SelectedId = ligne ? ligne->data(0, kRoleEleve).toInt() : 0;
    // Report 0 is the list itself and the letters follow from 1, as ImprimeChoix and
    // ImprimeLettres read them. Those methods use the threshold selected when the choice arrives,
    // so it must still be the one offered here.
    offre.Reports = RapportsSeuil(m_seuils.at(index), index, GlobalParams.ABS_WORD, ModelesDuSeuil());
    offre.Sender = this;
    SendToAllWindows(offre);
}

// Prints ListView2 as it stands, without computing it again. The subtitle is put together from the
// checked button's own text, its values and the period, so the page names its criterion in the
// words seen on screen.
void TFrmRecapAbsence::ImprimeIrregulieres()
{
    const QString titre = rbHeureTot->isChecked() ? QStringLiteral("Liste des absences")
                                                  : QStringLiteral("Liste des absences irrégulières");
    QString sousTitre;
    if (rbTotDemiJour->isChecked())
        sousTitre =
            rbTotDemiJour->text() + CritereDemiJours(Condition(), edDemiJour1->text(), edDemiJour2->text());
    else if (rbHeureInjus->isChecked())
        sousTitre = rbHeureInjus->text() + CritereHeures(edHeureInjus->text());
    else
        sousTitre = rbHeureTot->text() + CritereHeures(edHeureTotale->text());
    sousTitre +=
        QStringLiteral(" pour ") +
        FormatPeriodPhrase(TDateTime::FromDate(dtDateDebut->date()), TDateTime::FromDate(dtDateFin->date())) +
        QLatin1Char('.');
    // Declared before the report because the report holds a pointer to it: locals are destroyed in
    // reverse order, so the tree outlives the report.
    QTreeWidget arbre;
    TRapportListe rapport(titre, ModeleRecapAbsence(ListView2), &arbre);
    rapport.SetColumnsFromListView(ListView2);
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport.SetVariable(QStringLiteral("NomRapportSSTitre"), sousTitre);
    rapport.SetVariable(QStringLiteral("EditionDu"), QString());
    rapport.ShowReport();
}

void TFrmRecapAbsence::ImprimeListeSeuil()
{
    const int index = cmbListe->currentIndex();
    QTreeWidget arbre;
    // The matricule prints, though hidden on screen.
    ListView1->setColumnHidden(kColonneMatriculeRecap, false);
    // The width has to be set before the template and the columns are read, since
    // ModeleRecapAbsence adds up the visible widths to choose the orientation. The column is
    // hidden again before the report opens, so it doesn't stay on screen behind the preview.
    ListView1->setColumnWidth(kColonneMatriculeRecap, 90);
    TRapportListe rapport(QStringLiteral("Récapitulatif des absences irrégulières"),
                          ModeleRecapAbsence(ListView1), &arbre);
    rapport.SetColumnsFromListView(ListView1);
    ListView1->setColumnWidth(kColonneMatriculeRecap, 0);
    ListView1->setColumnHidden(kColonneMatriculeRecap, true);
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport.SetVariable(QStringLiteral("NomRapportSSTitre"),
                        QStringLiteral("Liste des élèves comptant plus de: ") + QLatin1Char(' ') +
                            (index >= 0 && index < m_seuils.size() ? m_seuils.at(index).texte : QString()));
    rapport.SetVariable(QStringLiteral("EditionDu"),
                        QStringLiteral("Edition du ") + FormatDateShort(Clock::Today()));
    rapport.ShowReport();
}

// Letters go to one pupil, the first of the choice; further ones are ignored. His row is refreshed
// afterwards in case the letter changed its date.
void TFrmRecapAbsence::ImprimeChoix(const TPrintChoiceMessage &choix)
{
    if (choix.ReportIndex == 0) {
        ImprimeListeSeuil();
        return;
    }
    TEleve *eleve = nullptr;
    if (!choix.Students.isEmpty() && m_ecole)
        eleve = m_ecole->GetEleveById(choix.Students.first().toInt());
    if (!eleve) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un élève dans la liste."));
        return;
    }
    ImprimeLettres(*eleve, choix.ReportIndex);
    RafraichitDateCourrier(eleve->ELEVE_ID);
}

// Two ways to produce a letter, chosen by ABS_WORD: a Word merge from one of the year's document
// models, or the program's own letters in the preview window. In both, `index` counts from 1 and
// the threshold is the one selected in cmbListe.
void TFrmRecapAbsence::ImprimeLettres(TEleve &eleve, int index)
{
    const int seuil = cmbListe->currentIndex();
    if (GlobalParams.ABS_WORD) {
        const QList<TModeleLettreAbsence> modeles = ModelesDuSeuil();
        // Report 1 is the first model, hence the subtraction. The bounds are tested because the
        // choice comes from a message and the list depends on the threshold selected now.
        if (index - 1 < 0 || index - 1 >= modeles.size() || !m_ecole)
            return;
        // The filtered list holds copies, while the merge needs the document itself, so it is
        // looked up again by identifier. A model that can't be found ends the method without
        // printing.
        TModeleDocument *modele = nullptr;
        if (TModelesDocuments *tous = m_ecole->GetModelesDocuments())
            for (int i = 0; i < tous->Count() && !modele; ++i)
                if (TModeleDocument *m = tous->GetItem(i); m && m->Id == modeles.at(index - 1).id)
                    modele = m;
        if (!modele)
            return;
        const QStringList valeurs{QStringLiteral("[TotAbsNonJustif]=") +
                                  QString::number(eleve.CountUnjustifiedHalfDays())};
        TWordMergeRun fusion(this);
        fusion.SetEcole(m_ecole);
        fusion.GenerateWordDocument(modele, {QString::number(eleve.ELEVE_ID)}, true, true, &valeurs);
        return;
    }
    const QStringList codes = CodesLettresChoisies(seuil, index);
    // Nothing is printed when the choice yields no code. An empty list counts as such too, since
    // all_of is true on it.
    if (std::all_of(codes.begin(), codes.end(), [](const QString &c) { return c.isEmpty(); }))
        return;
    const QString valeur =
        TexteValeurLettres(seuil, codes, GetParamValeur(NumeroParam(QLatin1String("NB_J_LETR1"))),
                           GetParamValeur(NumeroParam(QLatin1String("NB_J_LETR2"))));
    // Uses the program's preview window when there is one. Otherwise a temporary one is made and
    // owned here; it is destroyed when the method ends, after ShowModal has returned.
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = FrmApercu();
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(this);
        apercu = propre.get();
    }
    // The pupil must be selected before the letter is prepared, and the letter prepared before the
    // preview is shown.
    SelectLetterPupils(eleve.ELEVE_ID);
    PrintLetter(*apercu, codes, 4, valeur, eleve, false);
    ShowModal(*apercu);
}

namespace {

// The year and the user code are set before FormShow, which reads the year for its defaults and
// refreshes the first tab. The selection is replayed last, so that the current pupil reaches
// customEvent once the window can show him.
void DockeRecapAbsence(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRecapAbsence(parent); }, kTagRecapAbsence))
        return;
    auto *form = qobject_cast<TFrmRecapAbsence *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->SetCodeUtilisateur(main.CodeUtilisateur());
    form->FormShow();
    form->show();
    main.ReplaySelection();
}

} // namespace

// Adds the command to the module found by its name in ModulesDroits. The position is looked up
// rather than written as a number, so reordering that list doesn't move the button; a renamed
// entry would give -1.
void InstallRecapAbsence()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    c.ObjectName = QStringLiteral("btnStatistiquesAbsences");
    c.Caption = QStringLiteral("Statistiques des Absences");
    c.Action = [](TFrmMain &main) { DockeRecapAbsence(main); };
    RegisterModuleCommand(std::move(c));
}
