/*
 * Shows the childcare money of a period, by section and line with a row of totals, and prints it.
 * Init takes the year and its bank lines, FormShow sets the dates to today and drops the site
 * filter, and Refresh computes m_recap and fills both trees from it; Imprime builds its document
 * from that same m_recap without computing again. Init must come before FormShow or Refresh, which
 * leave the recap empty when the year or its bank lines are missing.
 */
#include "childcare/ui/Frm_RecapComptableGarderie.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/ArbresRecapComptable.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagRecapComptableGarderie = 152;

} // namespace

TFrmRecapComptableGarderie::TFrmRecapComptableGarderie(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapComptableGarderie"));
    setWindowTitle(QStringLiteral("Récapitulatif comptable"));
    const TPeriodeRecapComptable periode = CreePeriodeRecapComptable(this);
    dtpDebut = periode.Debut;
    dtpFin = periode.Fin;
    for (QDateEdit *d : {dtpDebut, dtpFin}) {
        // FormShow's setDate calls do not emit editingFinished, so they start no computation of
        // their own. calendarWidget() is null unless the date edit has its calendar popup on,
        // which CreePeriodeRecapComptable has to provide.
        connect(d, &QDateEdit::editingFinished, this, &TFrmRecapComptableGarderie::Refresh);
        // A day picked in the calendar closes it: computed once the date is set.
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, &TFrmRecapComptableGarderie::Refresh,
                Qt::QueuedConnection);
    }
    cmbImplantation = new QComboBox(this);
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));
    cmbImplantation->setMinimumWidth(200);
    // activated comes from a choice by the user, so filling the combo in FormShow does not start a
    // Refresh.
    connect(cmbImplantation, &QComboBox::activated, this, &TFrmRecapComptableGarderie::cmbImplantationChange);

    const QStringList colonnes{QStringLiteral("Libellé"), QStringLiteral("Total espèces"),
                               QStringLiteral("Total virement"), QStringLiteral("Tot. tran. mod."),
                               QStringLiteral("Total")};
    const TArbresRecapComptable arbres =
        CreeArbresRecapComptable(this, colonnes, CellulesTotauxRecapComptableGarderie({}));
    tvRecap = arbres.Recap;
    tvTotaux = arbres.Totaux;

    QHBoxLayout *haut = periode.Ligne;
    haut->addWidget(cmbImplantation);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(tvRecap, 1);
    layout->addWidget(tvTotaux);
}

// Defined here because std::unique_ptr needs TExtraits complete to delete it, and the header only
// forward-declares that class.
TFrmRecapComptableGarderie::~TFrmRecapComptableGarderie() = default;

void TFrmRecapComptableGarderie::Init(TEcole *ecole)
{
    // The rows point into the year given before.
    tvRecap->clear();
    m_recap = {};
    m_ecole = ecole;
    // Dropped before the new load: if that throws, m_extraits stays null and Refresh shows nothing
    // rather than mixing the new year with the former lines.
    m_extraits.reset();
    if (!ecole)
        return;
    try {
        m_extraits = LignesBancairesRecapComptable(ecole->AnneeScolaire);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmRecapComptableGarderie::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Runs at each showing, so the dates and the site chosen before are lost. m_implantation is
// cleared along with the refilled combo, because filling it does not go through
// cmbImplantationChange.
void TFrmRecapComptableGarderie::FormShow()
{
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    if (m_ecole)
        FillComboImplantations(m_ecole, cmbImplantation);
    m_implantation.clear();
    Refresh();
}

void TFrmRecapComptableGarderie::cmbImplantationChange(int index)
{
    const TImplantation *site = ComboImplantation(cmbImplantation, index);
    m_implantation = site ? site->CODE_IMPLANTATION : QString();
    Refresh();
}

void TFrmRecapComptableGarderie::Refresh()
{
    // The rows, m_recap and the totals are reset first, so an early return or a failure does not
    // leave the figures of the former filters in view.
    tvRecap->clear();
    m_recap = {};
    tvTotaux->setHeaderLabels(CellulesTotauxRecapComptableGarderie({}));
    if (!m_ecole || !m_extraits)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restaure = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        m_recap = CalculeRecapComptableGarderie(*m_ecole, *m_extraits, TDateTime::FromDate(dtpDebut->date()),
                                                TDateTime::FromDate(dtpFin->date()), m_implantation);
    } catch (const Exception &e) {
        m_recap = {};
        ShowError(e.Message());
        return;
    }
    for (const TSectionRecapComptableGarderie &s : m_recap.Sections) {
        // A section hangs from the tree and its lines hang from the section's row: one of the
        // first two arguments is null in both calls.
        QTreeWidgetItem *racine = LigneArbreRecapComptable(
            nullptr, tvRecap, CellulesRecapComptableGarderie(s.Genre, s.Libelle, s.Totaux));
        // Colours are kept per column, so the NonAttribue row is painted cell by cell; its lines
        // keep the normal colour.
        if (s.Genre == TSectionRecapGarderie::NonAttribue)
            for (int c = 0; c < tvRecap->columnCount(); ++c)
                racine->setForeground(c, Qt::red);
        for (const TLigneRecapComptableGarderie &l : s.Lignes)
            LigneArbreRecapComptable(racine, nullptr,
                                     CellulesRecapComptableGarderie(s.Genre, l.Libelle, l.Totaux));
        racine->setExpanded(true);
    }
    AfficheTotauxRecapComptable(tvTotaux, CellulesTotauxRecapComptableGarderie(m_recap.Totaux));
}

void TFrmRecapComptableGarderie::OffreImpression()
{
    OffreImpressionRecapComptable(this);
}

void TFrmRecapComptableGarderie::Imprime(int rapport)
{
    if (!m_ecole)
        return;
    const QString annee = m_ecole->GetLibelleAnneeScolaire();
    const QString site = cmbImplantation->currentText();
    try {
        // Report 0 is the summary; any other number gives the detailed one. The figures are those
        // of the last Refresh, and the site is printed as the combo shows it.
        const TDocumentCompte document =
            rapport == 0 ? DocumentRecapComptableGarderie(m_recap, annee, site, Clock::Today())
                         : DocumentRecapComptableGarderieDetaille(m_recap, annee, site, Clock::Today());
        if (std::unique_ptr<TRapport2> r =
                RapportDocumentCompte(document, ModeleRecapComptableGarderie(document.Modele)))
            r->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmRecapComptableGarderie::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The year given before is released: the new one, its lines, and
        // the recap computed again so that no row keeps a former pupil.
        auto *main = qobject_cast<TFrmMain *>(window());
        Init(main ? main->Ecole() : nullptr);
        // A hidden window just takes the new year here; its showEvent runs FormShow when it comes
        // back.
        if (isVisible())
            FormShow();
        return;
    }
    // Keeps a hidden window from offering its reports when a print request comes.
    if (!isVisible() && event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION))
        return;
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}

void InstallRecapComptableGarderieCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Garderie")));
    c.ObjectName = QStringLiteral("btnRecapComptableGarderie");
    c.Caption = QStringLiteral("Récapitulatif Comptable");
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_GARDERI; };
    c.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmRecapComptableGarderie(parent); },
                            kTagRecapComptableGarderie);
        auto *form = qobject_cast<TFrmRecapComptableGarderie *>(main.DockedForm());
        if (!form)
            return;
        // Init goes before show(): the showEvent computes at once and needs the year and its
        // lines. A window already visible gets no such event, hence the direct call.
        form->Init(main.Ecole());
        if (form->isVisible())
            form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
