#include "fees/ui/Frm_MouvementFrais.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QStringList &TitresRecapComptable()
{
    static const QStringList titres{QStringLiteral("Récapitulatif comptable"),
                                    QStringLiteral("Récapitulatif comptable détaillé")};
    return titres;
}

QTreeWidgetItem *LigneArbreRecap(QTreeWidgetItem *parent, QTreeWidget *arbre, const TLigneRecapComptable &l)
{
    const QStringList cellules{
        l.Libelle, MontantRecapComptable(l.Totaux.Liquide), MontantRecapComptable(l.Totaux.Virement),
        MontantRecapComptable(l.Totaux.Transfert), MontantRecapComptable(l.Totaux.Total)};
    auto *item = parent ? new QTreeWidgetItem(parent, cellules) : new QTreeWidgetItem(arbre, cellules);
    for (int c = 1; c < cellules.size(); ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TFrmMouvementFrais::TFrmMouvementFrais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMouvementFrais"));
    setWindowTitle(QStringLiteral("Récapitulatif comptable"));
    dtpDebut = new QDateEdit(this);
    dtpDebut->setObjectName(QStringLiteral("dtpDebut"));
    dtpFin = new QDateEdit(this);
    dtpFin->setObjectName(QStringLiteral("dtpFin"));
    for (QDateEdit *d : {dtpDebut, dtpFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    btnRefresh = new QPushButton(QStringLiteral("Actualiser la liste"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmMouvementFrais::btnRefreshClick);

    const QStringList colonnes{QStringLiteral("Libellé"), QStringLiteral("Total espèces"),
                               QStringLiteral("Total virement"), QStringLiteral("Tot. tran. mod."),
                               QStringLiteral("Total")};
    tvRecap = new QTreeWidget(this);
    tvRecap->setObjectName(QStringLiteral("tvRecap"));
    tvRecap->setColumnCount(5);
    tvRecap->setHeaderLabels(colonnes);
    tvRecap->setColumnWidth(0, 300);
    tvRecap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRecap->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTotaux = new QTreeWidget(this);
    tvTotaux->setObjectName(QStringLiteral("tvTotaux"));
    tvTotaux->setColumnCount(5);
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), QString(), QString(), QString(), QString()});
    tvTotaux->setColumnWidth(0, 300);
    tvTotaux->setFixedHeight(tvTotaux->header()->sizeHint().height() + 4);
    tvTotaux->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The totals stay under their columns.
    connect(tvRecap->header(), &QHeaderView::sectionResized, this,
            [this](int i, int, int taille) { tvTotaux->setColumnWidth(i, taille); });

    auto *haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), this));
    haut->addWidget(dtpDebut);
    haut->addWidget(new QLabel(QStringLiteral("au"), this));
    haut->addWidget(dtpFin);
    haut->addWidget(btnRefresh);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(tvRecap, 1);
    layout->addWidget(tvTotaux);
}

TFrmMouvementFrais::~TFrmMouvementFrais() = default;

void TFrmMouvementFrais::Init(TEcole *ecole)
{
    tvRecap->clear();
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), QString(), QString(), QString(), QString()});
    m_recap = {};
    m_ecole = ecole;
    m_extraits.reset();
    if (!ecole)
        return;
    if (GlobalParams.FLG_LIMITA)
        m_extraits = std::make_unique<TExtraitsByNumCompte>(ecole->AnneeScolaire, CurrentUser.NumCompte);
    else
        m_extraits = std::make_unique<TExtraits>(ecole->AnneeScolaire);
}

void TFrmMouvementFrais::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmMouvementFrais::FormShow()
{
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    Calcule();
}

void TFrmMouvementFrais::btnRefreshClick()
{
    Calcule();
}

void TFrmMouvementFrais::Calcule()
{
    tvRecap->clear();
    if (!m_ecole || !m_extraits)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restaure = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        m_recap = CalculeRecapComptable(*m_ecole, *m_extraits, TDateTime::FromDate(dtpDebut->date()),
                                        TDateTime::FromDate(dtpFin->date()));
    } catch (const Exception &e) {
        m_recap = {};
        ShowError(e.Message());
        return;
    }
    for (const TSectionRecapLigne &s : m_recap.Sections) {
        QTreeWidgetItem *racine = LigneArbreRecap(nullptr, tvRecap, s.Ligne);
        if (s.BlancSurRouge)
            for (int c = 0; c < 5; ++c) {
                racine->setBackground(c, Qt::red);
                racine->setForeground(c, Qt::white);
            }
        for (const TLigneRecapComptable &l : s.Ligne.Enfants)
            LigneArbreRecap(racine, nullptr, l);
    }
    const TTotauxRecap &t = m_recap.Totaux;
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), MontantRecapComptable(t.Liquide),
                               MontantRecapComptable(t.Virement), MontantRecapComptable(t.Transfert),
                               MontantRecapComptable(t.Total)});
}

void TFrmMouvementFrais::OffreImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = TitresRecapComptable();
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmMouvementFrais::Imprime(int rapport)
{
    if (!m_ecole)
        return;
    const QString annee = m_ecole->GetLibelleAnneeScolaire();
    try {
        AfficheDocumentCompte(rapport == 0 ? DocumentRecapComptable(m_recap, annee, Clock::Today())
                                           : DocumentRecapComptableDetaille(m_recap, annee, Clock::Today()));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmMouvementFrais::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        Init(main ? main->Ecole() : nullptr);
        return;
    }
    if (!isVisible() && (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)))
        return;
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}
