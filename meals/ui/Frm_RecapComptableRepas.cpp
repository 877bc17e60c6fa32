/*
 * Computes the meal money of a period and shows it as sections with their lines, a totals tree
 * below and two printed forms. Init loads the year's bank lines, FormShow resets the dates, the
 * site and the kiosk column, and Refresh does the computing into m_recap and fills both trees. A
 * change of date or site goes straight to Refresh. Printing starts from the m_recap left by the
 * last Refresh, so Init and Refresh have to come before it.
 */
#include "meals/ui/Frm_RecapComptableRepas.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/RecapComptable.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/ArbresRecapComptable.h"
#include "fees/ui/ImpressionCompte.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagRecapComptableRepas = 0;
// Counted from 0 in the headings: Libellé 0, Total espèces 1, Total virement 2, Total borne 3. It
// must follow any change in the order of the columns.
constexpr int kRecapComptableColBorne = 3;

// The cells come in the order of the headings given in the constructor. Sections, lines and totals
// all pass through here, which keeps the two trees aligned.
QStringList CellulesRecapComptableRepas(const QString &libelle, const TTotauxRecapRepas &t)
{
    return {libelle,
            MontantRecapComptable(t.Liquide),
            MontantRecapComptable(t.Virement),
            MontantRecapComptable(t.Borne),
            MontantRecapComptable(t.Transfert),
            MontantRecapComptable(t.Total)};
}

// A section gives the tree and a null parent; a line gives its section as parent and a null tree.
QTreeWidgetItem *LigneRecapComptableRepas(QTreeWidgetItem *parent, QTreeWidget *arbre, const QString &libelle,
                                          const TTotauxRecapRepas &t)
{
    return LigneArbreRecapComptable(parent, arbre, CellulesRecapComptableRepas(libelle, t));
}

} // namespace

TFrmRecapComptableRepas::TFrmRecapComptableRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapComptableRepas"));
    setWindowTitle(QStringLiteral("Récapitulatif comptable"));
    const TPeriodeRecapComptable periode = CreePeriodeRecapComptable(this);
    dtpDebut = periode.Debut;
    dtpFin = periode.Fin;
    // editingFinished answers the user's input and not setDate, so FormShow can set both dates and
    // compute once, and a half-typed date computes nothing.
    for (QDateEdit *d : {dtpDebut, dtpFin})
        connect(d, &QDateEdit::editingFinished, this, &TFrmRecapComptableRepas::Refresh);
    cmbImplantation = new QComboBox(this);
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));
    cmbImplantation->setMinimumWidth(200);
    // activated is sent for a user's choice only. Refilling the list in FormShow does not reach
    // the handler, which is why m_implantation is cleared there by hand.
    connect(cmbImplantation, &QComboBox::activated, this, &TFrmRecapComptableRepas::cmbImplantationChange);
    btnRefresh = new QPushButton(QStringLiteral("Actualiser la liste"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->hide();
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmRecapComptableRepas::Refresh);

    const TArbresRecapComptable arbres = CreeArbresRecapComptable(
        this,
        {QStringLiteral("Libellé"), QStringLiteral("Total espèces"), QStringLiteral("Total virement"),
         QStringLiteral("Total borne"), QStringLiteral("Tot. tran. mod."), QStringLiteral("Total")},
        CellulesRecapComptableRepas(QStringLiteral("Total"), {}));
    tvRecap = arbres.Recap;
    tvTotaux = arbres.Totaux;
    // Hidden until FormShow knows whether the year has kiosk payments.
    for (QTreeWidget *t : {tvRecap, tvTotaux})
        t->setColumnHidden(kRecapComptableColBorne, true);

    pgRecap = new QTabWidget(this);
    pgRecap->setObjectName(QStringLiteral("pgRecap"));
    auto *page = new QWidget(pgRecap);
    auto *lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(tvRecap, 1);
    lp->addWidget(tvTotaux);
    pgRecap->addTab(page, QStringLiteral("Récapitulatif"));

    QHBoxLayout *haut = periode.Ligne;
    haut->addWidget(cmbImplantation);
    haut->addWidget(btnRefresh);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(pgRecap, 1);
}

TFrmRecapComptableRepas::~TFrmRecapComptableRepas() = default;

void TFrmRecapComptableRepas::Init(TEcole *ecole)
{
    m_ecole = ecole;
    // Dropped before the new lines are read, so a null year or a failed read leaves no lines of
    // the former year; Refresh then stops at an empty tree.
    m_extraits.reset();
    if (!ecole)
        return;
    m_extraits = LignesBancairesRecapComptable(ecole->AnneeScolaire);
}

void TFrmRecapComptableRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts afresh: the dates return to today and the chosen site is lost.
    FormShow();
}

void TFrmRecapComptableRepas::FormShow()
{
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    FillComboImplantations(m_ecole, cmbImplantation);
    m_implantation.clear();
    // Set before Refresh, which passes it to the computation; the column is then shown or hidden
    // in both trees to match. Without a year it is false.
    m_borne = m_ecole && m_ecole->GetRepasPaiements()->HasKioskPayments();
    for (QTreeWidget *t : {tvRecap, tvTotaux})
        t->setColumnHidden(kRecapComptableColBorne, !m_borne);
    Refresh();
}

void TFrmRecapComptableRepas::cmbImplantationChange(int index)
{
    const TImplantation *site = ComboImplantation(cmbImplantation, index);
    // An entry without a site gives an empty code, which Refresh takes as every site.
    m_implantation = site ? site->CODE_IMPLANTATION : QString();
    Refresh();
}

void TFrmRecapComptableRepas::Refresh()
{
    // The tree, the recap and the totals are emptied before any test, so a missing year or a
    // failed computation leaves no old figures on screen or for the printer.
    tvRecap->clear();
    m_recap = {};
    tvTotaux->setHeaderLabels(CellulesRecapComptableRepas(QStringLiteral("Total"), {}));
    if (!m_ecole || !m_extraits)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, the error return included; override cursors are
    // stacked, and one left behind would keep the wait cursor on the whole application.
    const auto restaure = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        m_recap = RefreshRecapComptableRepas(*m_ecole, *m_extraits, TDateTime::FromDate(dtpDebut->date()),
                                             TDateTime::FromDate(dtpFin->date()), m_implantation, m_borne);
    } catch (const Exception &e) {
        m_recap = {};
        ShowError(e.Message());
        return;
    }
    for (const TSectionRecapComptableRepas &s : m_recap.Sections) {
        QTreeWidgetItem *racine = LigneRecapComptableRepas(nullptr, tvRecap, s.Libelle, s.Totaux);
        // Colours are held per column by a tree item, so the whole row is painted cell by cell.
        if (s.RougeSurBlanc)
            for (int c = 0; c < tvRecap->columnCount(); ++c) {
                racine->setForeground(c, Qt::red);
                racine->setBackground(c, Qt::white);
            }
        for (const TLigneRecapComptableRepas &l : s.Lignes)
            LigneRecapComptableRepas(racine, nullptr, l.Libelle, l.Totaux);
        racine->setExpanded(true);
    }
    // The totals are those of the computation, not a sum of the rows on display.
    AfficheTotauxRecapComptable(tvTotaux,
                                CellulesRecapComptableRepas(QStringLiteral("Total"), m_recap.Totaux));
}

void TFrmRecapComptableRepas::OffreImpression()
{
    OffreImpressionRecapComptable(this);
}

void TFrmRecapComptableRepas::Imprime(int rapport)
{
    if (!m_ecole)
        return;
    const QString annee = m_ecole->GetLibelleAnneeScolaire();
    // Read from the list at printing time; it agrees with the figures because each choice of a
    // site refreshes m_recap.
    const QString site = cmbImplantation->currentText();
    try {
        // Report 0 is the summary and any other index the detailed form, which also takes the year
        // itself.
        const TDocumentCompte document =
            rapport == 0 ? DocumentRecapComptableRepas(m_recap, annee, site, Clock::Today())
                         : DocumentRecapComptableRepasDetaille(*m_ecole, m_recap, annee, site, Clock::Today());
        // A null report prints nothing. The pointer owns the report, which is released once
        // ShowReport returns.
        if (std::unique_ptr<TRapport2> r = RapportDocumentCompte(document, ModeleRecapComptableRepas(document.Modele)))
            r->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmRecapComptableRepas::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The year given before is released: take the new one and its lines.
        auto *main = qobject_cast<TFrmMain *>(window());
        // Done even when hidden, since m_ecole would otherwise point to the released year. Outside
        // the main window the cast gives null and the window is emptied. A hidden window computes
        // later, at its next showing.
        Init(main ? main->Ecole() : nullptr);
        if (isVisible())
            FormShow();
        return;
    }
    // A hidden window must not answer the print button.
    if (!isVisible() && (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)))
        return;
    // Two steps pass here: the first offers the reports, the second brings back the index chosen.
    // A true result means the event was taken.
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}

void InstallRecapComptableRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnRecapComptableRepas");
    c.Caption = QStringLiteral("Récapitulatif Comptable");
    c.Action = [](TFrmMain &main) {
        if (!VersionModuleRepasAcceptee())
            return;
        main.DockModuleForm([](QWidget *parent) { return new TFrmRecapComptableRepas(parent); },
                            kTagRecapComptableRepas);
        auto *form = qobject_cast<TFrmRecapComptableRepas *>(main.DockedForm());
        if (!form)
            return;
        // Init comes before show(), because showEvent runs FormShow, which needs the year. A
        // window already visible gets no show event, hence the direct call.
        form->Init(main.Ecole());
        if (form->isVisible())
            form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
