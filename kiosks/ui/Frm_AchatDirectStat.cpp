/*
 * Shows the counter sales of a period in a grid, with the grand total in the header of a second
 * grid, and turns the grid into a printable recap. InitStat binds the window to a year, then
 * StartStat resets the filters and sets m_demarre, after which date changes refresh the grid.
 * RefreshList gathers the filters through Filtre, has m_achats calculate m_stat and rebuilds the
 * rows from it. BuildRecap works from the displayed grid rather than from m_stat. Custom events
 * sent to the window start a change of year or a printout.
 */
#include "kiosks/ui/Frm_AchatDirectStat.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "documents/ui/TRapport.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kAchatStatColPrix = 1;
constexpr int kAchatStatColQuantite = 2;
constexpr int kAchatStatColTotal = 3;
constexpr int kAchatStatColMontant = 4; // hidden: the unit price without its sign

const QString kAchatStatInactif = QStringLiteral("Le mode caisse enregistreuse n'est pas activé");

// Relies on FormatMonnaie ending with a space and the currency sign: "1 234,50 €" loses two
// characters and becomes "1 234,50".
QString AchatStatPrixCache(Currency montant)
{
    return FormatMonnaie(montant).chopped(2);
}

// The recap: the school, the year and the report's name over the grid's
// columns, one line a row, odd lines shaded.
QByteArray AchatStatModeleRecap(const QTreeWidget *grille)
{
    // 684 units are left, 72 being twice the margin of 36 given in the template below.
    const double largeurPage = 756 - 72;
    // Builds one JSON text object. The last two values go in through a single arg call, so a %n
    // mark inside the text is not replaced by the next value. The texts are inserted without
    // escaping and must hold no quote or backslash.
    auto memo = [](const QString &nom, double x, double y, double w, double h, const QString &texte,
                   const QString &extra) -> QString {
        return QStringLiteral(
                   R"({"type": "memo", "name": "%1", "x": %2, "y": %3, "width": %4, "height": %5, "text": "%6"%7})")
            .arg(nom)
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    // The first column follows its width in the grid, kept between 40 and 342 units: a width
    // converted to 20 gives 40, one converted to 500 gives 342. The upper bound leaves at least
    // half of the page to the other columns.
    const double ref = std::clamp(RapportUnitsFromPixels(grille->columnWidth(0)), 40.0, largeurPage / 2);
    const QString cadre = QStringLiteral(R"(, "font": {"size": 9})");
    const QString titre = QStringLiteral(R"(, "fill": "#e6e6e6", "font": {"size": 9, "bold": true})");
    const QStringList haut = {
        memo(QStringLiteral("NomEcole"), 0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"),
             QStringLiteral(R"(, "font": {"size": 9})")),
        memo(QStringLiteral("AnneeScolaire"), largeurPage / 2, 0, largeurPage / 2, 14,
             QStringLiteral("Année Scolaire [AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(QStringLiteral("NomRapport"), 0, 20, largeurPage, 22, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(QStringLiteral("TitreRef"), 0, 52, ref, 16, QStringLiteral("[COLREFTITLE]"), titre),
        memo(QStringLiteral("TitreCol"), ref, 52, 80, 16, QStringLiteral("[COLTITLE]"), titre),
    };
    // The cells of one printed line. They use the same x and width as the two title cells above,
    // so that titles and values stay aligned.
    const QStringList ligne = {
        memo(QStringLiteral("OmbreRef"), 0, 0, ref, 15, QStringLiteral("[COLREF]"), cadre),
        memo(QStringLiteral("OmbreCol"), ref, 0, 80, 15, QStringLiteral("[COL]"), cadre)};
    // The column band starts at ref and is 80 wide, like TitreCol and OmbreCol; the three must
    // change together. The joined views are inserted before the later arguments, so they must
    // contain no %n mark of their own.
    return QStringLiteral(
               R"({"title": "docRecap", "pages": [{"paper": "A4", "orientation": "portrait", "margins": 36, "bands": [)"
               R"({"type": "pageHeader", "name": "Entete", "height": 72, "views": [%1]},)"
               R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %2, "width": 80, "views": []},)"
               R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%3]}]}]})")
        .arg(haut.join(QLatin1Char(',')))
        .arg(ref)
        .arg(ligne.join(QLatin1Char(',')))
        .toUtf8();
}

// Adds a row under parent when there is one, otherwise at the top level of grille, which is not
// used in the first case. The cells follow the order of the kAchatStatCol constants. The tree owns
// the returned item.
QTreeWidgetItem *AchatStatLigne(QTreeWidgetItem *parent, QTreeWidget *grille, const QStringList &cellules)
{
    auto *item = parent ? new QTreeWidgetItem(parent, cellules) : new QTreeWidgetItem(grille, cellules);
    item->setTextAlignment(kAchatStatColPrix, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kAchatStatColTotal, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

QString MontantAchatDirect(Currency montant)
{
    return FormatMonnaie(montant);
}

TFrmAchatDirectStat::TFrmAchatDirectStat(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAchatDirectStat"));
    setWindowTitle(QStringLiteral("Gestionnaire des repas pris par des personnes extérieures"));

    lblTitre = new QLabel(windowTitle(), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblTitre->setAutoFillBackground(true);
    QPalette pt = lblTitre->palette();
    pt.setColor(QPalette::Window, QColor(10, 90, 195));
    pt.setColor(QPalette::WindowText, Qt::white);
    lblTitre->setPalette(pt);
    QFont ft = lblTitre->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 3);
    lblTitre->setFont(ft);
    lblTitre->setContentsMargins(10, 8, 10, 8);

    // Both date fields are made alike; the name given is the object name by which the widget can
    // be found.
    auto dates = [this](const char *nom) {
        auto *d = new QDateEdit(this);
        d->setObjectName(QLatin1String(nom));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    dtpDebut = dates("dtpDebut");
    dtpFin = dates("dtpFin");
    btnDetail = new QToolButton(this);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    btnDetail->setText(QStringLiteral("Détail"));
    btnDetail->setToolTip(QStringLiteral("Détail"));
    btnDetail->setCheckable(true);
    cmbTypeRepas = new QComboBox(this);
    cmbTypeRepas->setObjectName(QStringLiteral("cmbTypeRepas"));
    cmbTypeRepas->setMinimumWidth(180);
    cmbPersonnel = new QComboBox(this);
    cmbPersonnel->setObjectName(QStringLiteral("cmbPersonnel"));
    cmbPersonnel->setMinimumWidth(200);

    auto *barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), this));
    barre->addWidget(dtpDebut);
    barre->addWidget(new QLabel(QStringLiteral("au"), this));
    barre->addWidget(dtpFin);
    barre->addWidget(btnDetail);
    barre->addSpacing(12);
    barre->addWidget(new QLabel(QStringLiteral("Repas :"), this));
    barre->addWidget(cmbTypeRepas);
    barre->addWidget(new QLabel(QStringLiteral("Par :"), this));
    barre->addWidget(cmbPersonnel);
    barre->addStretch(1);

    tvRepas = new QTreeWidget(this);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("P.U"), QStringLiteral("Quantité"),
                              QStringLiteral("Total"), QStringLiteral("montant")});
    tvRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int largeurs[] = {350, 100, 100, 100};
    // Only the four visible columns get a width; the fifth is hidden just below.
    for (int c = 0; c < 4; ++c)
        tvRepas->setColumnWidth(c, largeurs[c]);
    tvRepas->setColumnHidden(kAchatStatColMontant, true);
    // The widths are the recap's columns: none stretched to the window.
    tvRepas->header()->setStretchLastSection(false);
    tvRepas->headerItem()->setTextAlignment(kAchatStatColPrix, Qt::AlignRight | Qt::AlignVCenter);
    tvRepas->headerItem()->setTextAlignment(kAchatStatColTotal, Qt::AlignRight | Qt::AlignVCenter);

    tvTotaux = new QTreeWidget(this);
    tvTotaux->setObjectName(QStringLiteral("tvTotaux"));
    // This grid never gets a row: its header is the total line, and the amount sits in the same
    // column as the Total of tvRepas.
    tvTotaux->setHeaderLabels(
        {QStringLiteral("Total"), QString(), QString(), MontantAchatDirect(Currency())});
    tvTotaux->setRootIsDecorated(false);
    tvTotaux->header()->setStretchLastSection(false);
    // Same widths as tvRepas, so the amount stands under the column it adds up.
    for (int c = 0; c < 4; ++c)
        tvTotaux->setColumnWidth(c, largeurs[c]);
    tvTotaux->headerItem()->setTextAlignment(kAchatStatColTotal, Qt::AlignRight | Qt::AlignVCenter);
    // Just the header's height and a small margin, since there are no rows to show.
    tvTotaux->setFixedHeight(tvTotaux->header()->sizeHint().height() + 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblTitre);
    layout->addLayout(barre);
    layout->addWidget(tvRepas, 1);
    layout->addWidget(tvTotaux);

    // dateChanged is also emitted when the code sets a date. The m_demarre test keeps StartStat
    // from calculating while its filters are only half set.
    connect(dtpDebut, &QDateEdit::dateChanged, this, [this] {
        if (m_demarre)
            RefreshList();
    });
    connect(dtpFin, &QDateEdit::dateChanged, this, [this] {
        if (m_demarre)
            RefreshList();
    });
    // activated comes from a choice by the user only, so filling the lists in code triggers no
    // refresh and needs no m_demarre test.
    connect(cmbTypeRepas, &QComboBox::activated, this, &TFrmAchatDirectStat::RefreshList);
    connect(cmbPersonnel, &QComboBox::activated, this, &TFrmAchatDirectStat::RefreshList);
    connect(btnDetail, &QToolButton::toggled, this, &TFrmAchatDirectStat::RefreshList);
}

// Defined here because the header only declares QTreeWidget, and the unique_ptr m_arbreRecap needs
// the complete type to delete it.
TFrmAchatDirectStat::~TFrmAchatDirectStat() = default;

// Drops the old reader and its figures before anything can fail, so after an error m_achats is
// null and the next RefreshList gives an empty grid. The grid itself is not redrawn here:
// m_demarre goes back to false, and the caller runs StartStat or leaves it to showEvent. The year
// is kept as a plain pointer and is not owned.
void TFrmAchatDirectStat::InitStat(TEcole *ecole)
{
    m_ecole = ecole;
    m_achats.reset();
    m_stat = TStatAchatDirect();
    m_demarre = false;
    if (!ecole)
        return;
    try {
        m_achats = std::make_unique<TAchatsDirects>(*ecole);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!m_achats->Actif())
        ShowWarning(kAchatStatInactif);
}

// Runs at each show, but StartStat only at the first one after InitStat, so the user's dates and
// choices survive hiding and showing the window.
void TFrmAchatDirectStat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre)
        StartStat();
}

// Holds m_demarre at false while the filters are set, so changing both dates costs no calculation;
// the single RefreshList at the end uses the complete set. The dates must be set before the flag
// goes up.
void TFrmAchatDirectStat::StartStat()
{
    m_demarre = false;
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    FillMealTypes();
    FillCashiers();
    m_demarre = true;
    RefreshList();
}

void TFrmAchatDirectStat::FillMealTypes()
{
    cmbTypeRepas->clear();
    // The first entry carries the id 0, which Filtre passes on when all meals are wanted. It is
    // there even without a year.
    cmbTypeRepas->addItem(QStringLiteral("Tous les repas"), 0);
    if (m_ecole)
        if (TTypesRepas *types = m_ecole->GetTypesRepas())
            for (int i = 0; i < types->Count(); ++i)
                cmbTypeRepas->addItem(types->GetItem(i)->LIBELLE, types->GetItem(i)->Id);
    cmbTypeRepas->setCurrentIndex(0);
}

void TFrmAchatDirectStat::FillCashiers()
{
    cmbPersonnel->clear();
    cmbPersonnel->addItem(QStringLiteral("Tous le personnel"), 0);
    if (!m_ecole)
        return;
    // The nursery and primary teachers do not sell at the counter.
    QSet<int> fondamental;
    // The label is compared in upper case, so "Fondamental" and "fondamental" both match. Several
    // types may match, hence a set of ids.
    if (TPersonnelsTypes *types = m_ecole->GetPersonnelsTypes())
        for (int i = 0; i < types->Count(); ++i)
            if (types->GetItem(i)->LIBELLE.toUpper().contains(QStringLiteral("FONDAMENTAL")))
                fondamental.insert(types->GetItem(i)->Id);
    // The counter customer is a row of the staff list too, and is left out of the cashiers by this
    // id. Without a reader it is 0.
    const int client = m_achats ? m_achats->ClientId() : 0;
    if (TPersonnels *ps = m_ecole->GetPersonnels())
        for (int i = 0; i < ps->Count(); ++i) {
            const TPersonnel *p = ps->GetItem(i);
            // Type 1 is left out by its number, whatever its label says, the others through the
            // set built above.
            if (p->Id == client || p->TypePersonnel == 1 || fondamental.contains(p->TypePersonnel))
                continue;
            cmbPersonnel->addItem(p->Nom + QLatin1Char(' ') + p->Prenom, p->Id);
        }
    cmbPersonnel->setCurrentIndex(0);
}

// Reads the widgets afresh at each call and keeps no copy. Before StartStat both lists are empty
// and the two ids are 0.
TFiltreAchatDirect TFrmAchatDirectStat::Filtre() const
{
    TFiltreAchatDirect f;
    f.Debut = TDateTime::FromDate(dtpDebut->date());
    f.Fin = TDateTime::FromDate(dtpFin->date());
    f.TypeRepasId = cmbTypeRepas->count() > 0 ? cmbTypeRepas->currentData().toInt() : 0;
    f.CaissierId = cmbPersonnel->count() > 0 ? cmbPersonnel->currentData().toInt() : 0;
    f.Detail = btnDetail->isChecked();
    return f;
}

// Rebuilds the grid and the total from nothing. m_stat is emptied first, so without a reader or
// after an error Stat(), the rows and the total agree on an empty result instead of keeping the
// figures of the previous filter.
void TFrmAchatDirectStat::RefreshList()
{
    tvRepas->clear();
    m_stat = TStatAchatDirect();
    if (m_achats) {
        try {
            m_stat = m_achats->Calcule(Filtre());
        } catch (const Exception &e) {
            m_stat = TStatAchatDirect();
            ShowError(e.Message());
        }
    }
    for (const TGroupeAchatDirect &g : std::as_const(m_stat.Groupes)) {
        QTreeWidgetItem *ligne =
            AchatStatLigne(nullptr, tvRepas,
                           {g.Libelle, MontantAchatDirect(g.PrixUnitaire), QString::number(g.Quantite),
                            MontantAchatDirect(g.Total), AchatStatPrixCache(g.PrixUnitaire)});
        // Column 0 carries an id besides its text: the meal type on a group row, the cashier on
        // the rows below it.
        ligne->setData(0, Qt::UserRole, g.TypeRepasId);
        // A group without cashiers stays a single row. The cashier rows leave the unit price
        // blank, as it is that of their group.
        for (const TLigneCaissierAchat &c : g.Caissiers) {
            QTreeWidgetItem *sous = AchatStatLigne(
                ligne, nullptr,
                {c.Libelle, QString(), QString::number(c.Quantite), MontantAchatDirect(c.Total), QString()});
            sous->setData(0, Qt::UserRole, c.CaissierId);
        }
        ligne->setExpanded(true);
    }
    // Taken from the calculated result, not added up from the rows, so cashier rows cannot be
    // counted twice.
    tvTotaux->headerItem()->setText(kAchatStatColTotal, MontantAchatDirect(m_stat.TotalGeneral));
}

QString TFrmAchatDirectStat::TotalText() const
{
    return tvTotaux->headerItem()->text(kAchatStatColTotal);
}

// Adds a blank row and a total row to the visible grid, lets the report take its columns from it,
// then removes them. The report works on m_arbreRecap, which stays the window's own and is cleared
// by the next call, so a report should be finished with before another is built.
std::unique_ptr<TRapport> TFrmAchatDirectStat::BuildRecap()
{
    // The total printed under the lines, then taken out of the grid again.
    auto *vide = AchatStatLigne(nullptr, tvRepas, {QString(), QString(), QString(), QString(), QString()});
    auto *total = AchatStatLigne(nullptr, tvRepas,
                                 {QStringLiteral("Total"), QString(), QString(), TotalText(), QString()});
    const QString titre = QStringLiteral("Récapitulatif du ") +
                          FormatDateShort(TDateTime::FromDate(dtpDebut->date())) + QStringLiteral(" au ") +
                          FormatDateShort(TDateTime::FromDate(dtpFin->date()));
    if (!m_arbreRecap)
        m_arbreRecap = std::make_unique<QTreeWidget>();
    m_arbreRecap->clear();
    auto rapport = std::make_unique<TRapport>(titre, AchatStatModeleRecap(tvRepas), m_arbreRecap.get());
    // Must run while the two extra rows are still in the grid, otherwise the recap would have no
    // total line.
    rapport->SetColumnsFromTreeGrid(tvRepas, kAchatStatColMontant);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    // Deleting an item also takes it out of its tree, so the grid is back to the rows of
    // RefreshList.
    delete total;
    delete vide;
    return rapport;
}

// The try block covers the building as well as the display. The report is destroyed when the block
// ends, after ShowReport has returned.
void TFrmAchatDirectStat::PrintRecap()
{
    try {
        std::unique_ptr<TRapport> rapport = BuildRecap();
        rapport->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Handles the two application messages and leaves other events to QWidget. After a change of year,
// a visible window restarts at once, since no showEvent will come; a hidden one waits for its next
// show, InitStat having reset m_demarre.
void TFrmAchatDirectStat::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The year handed before is released: the new one's sales.
        auto *main = qobject_cast<TFrmMain *>(window());
        // Without a main window above it, the form is emptied rather than left on the old year.
        InitStat(main ? main->Ecole() : nullptr);
        if (isVisible())
            StartStat();
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
        // A hidden window ignores the print message, so it does not print in place of the one on
        // view.
        if (isVisible())
            PrintRecap();
        return;
    }
    QWidget::customEvent(event);
}
