/*
 * Edits the course periods and the school leaves side by side, each with a list, entry fields and
 * buttons. A button reads the fields and passes them to the calendar functions inside PpcEcrit,
 * which turns a thrown refusal into a warning; only a successful write refills the list. Periods
 * are identified by their 1-based number, leaves by the pointer stored in their row. The page owns
 * its periods, whereas the leaves belong to the school when there is one. The page is registered
 * once and built when the parameters window asks for it.
 */
#include "absences/ui/PagePeriodesConges.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "model/school/CalendrierScolaire.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The niveaux in the order of TYPE_ENSEIGNEMENT_CONCERNE.
const QStringList kNiveauxConge{QStringLiteral("Tous les élèves"), QStringLiteral("Fondamental"),
                                QStringLiteral("Secondaire")};

// Runs a write; a refusal is shown and false returned.
bool PpcEcrit(const std::function<bool()> &ecriture)
{
    // Only Exception counts as a refusal; other types pass through. False covers a refusal as well
    // as a write that returned false itself, and the callers then leave the typed values in place.
    try {
        return ecriture();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    return false;
}

QPushButton *PpcBouton(const QString &nom, const QString &texte, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    return b;
}

} // namespace

TPagePeriodesConges::TPagePeriodesConges(TEcole *ecole, QWidget *parent)
    : QWidget(parent), m_periodes(std::make_unique<TPeriodeCours>())
{
    setObjectName(QStringLiteral("tsPeriodesConges"));
    // Without a school, the leaves of the global year are read into a collection owned here. If
    // reading throws, the error is shown and the page still opens without leaves, which is why the
    // leave methods test m_conges.
    try {
        if (ecole) {
            m_conges = ecole->GetConges();
        } else {
            m_congesPropres = std::make_unique<TConges>(GlobalParams.ANNEE);
            m_conges = m_congesPropres.get();
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }

    auto *groupePeriodes = new QGroupBox(QStringLiteral("Périodes de cours"), this);
    lvPeriodes = new QTreeWidget(groupePeriodes);
    lvPeriodes->setObjectName(QStringLiteral("lvPeriodes"));
    lvPeriodes->setHeaderLabels({QStringLiteral("Période"), QStringLiteral("Début")});
    edHeurePeriode = new QLineEdit(groupePeriodes);
    edHeurePeriode->setObjectName(QStringLiteral("edHeurePeriode"));
    edHeurePeriode->setPlaceholderText(QStringLiteral("hh:mm"));
    btnModifierPeriode =
        PpcBouton(QStringLiteral("btnModifierPeriode"), QStringLiteral("Modifier l'heure"), groupePeriodes);
    btnAjouterPeriode =
        PpcBouton(QStringLiteral("btnAjouterPeriode"), QStringLiteral("Ajouter une période"), groupePeriodes);
    btnSupprimerPeriode = PpcBouton(QStringLiteral("btnSupprimerPeriode"),
                                    QStringLiteral("Supprimer la dernière période"), groupePeriodes);
    auto *formePeriode = new QFormLayout;
    formePeriode->addRow(QStringLiteral("Heure de début :"), edHeurePeriode);
    auto *boutonsPeriodes = new QHBoxLayout;
    for (QPushButton *b : {btnModifierPeriode, btnAjouterPeriode, btnSupprimerPeriode})
        boutonsPeriodes->addWidget(b);
    boutonsPeriodes->addStretch(1);
    auto *colonnePeriodes = new QVBoxLayout(groupePeriodes);
    colonnePeriodes->addWidget(lvPeriodes, 1);
    colonnePeriodes->addLayout(formePeriode);
    colonnePeriodes->addLayout(boutonsPeriodes);

    auto *groupeConges = new QGroupBox(QStringLiteral("Congés scolaires"), this);
    lvConges = new QTreeWidget(groupeConges);
    lvConges->setObjectName(QStringLiteral("lvConges"));
    lvConges->setHeaderLabels(
        {QStringLiteral("Intitulé"), QStringLiteral("Du"), QStringLiteral("Au"), QStringLiteral("Niveau")});
    for (QTreeWidget *liste : {lvPeriodes, lvConges}) {
        liste->setRootIsDecorated(false);
        liste->header()->setStretchLastSection(true);
    }
    edIntituleConge = new QLineEdit(groupeConges);
    edIntituleConge->setObjectName(QStringLiteral("edIntituleConge"));
    edIntituleConge->setMaxLength(80);
    dtpDebutConge = new QDateEdit(groupeConges);
    dtpDebutConge->setObjectName(QStringLiteral("dtpDebutConge"));
    dtpFinConge = new QDateEdit(groupeConges);
    dtpFinConge->setObjectName(QStringLiteral("dtpFinConge"));
    for (QDateEdit *d : {dtpDebutConge, dtpFinConge}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        SetPickerDate(d, DateOnly(Clock::Now()).Value());
    }
    cmbNiveauConge = new QComboBox(groupeConges);
    cmbNiveauConge->setObjectName(QStringLiteral("cmbNiveauConge"));
    // The combo index is saved directly as the niveau, with no conversion.
    cmbNiveauConge->addItems(kNiveauxConge);
    btnAjouterConge = PpcBouton(QStringLiteral("btnAjouterConge"), QStringLiteral("Ajouter"), groupeConges);
    btnModifierConge =
        PpcBouton(QStringLiteral("btnModifierConge"), QStringLiteral("Modifier"), groupeConges);
    btnSupprimerConge =
        PpcBouton(QStringLiteral("btnSupprimerConge"), QStringLiteral("Supprimer"), groupeConges);
    auto *formeConge = new QFormLayout;
    formeConge->addRow(QStringLiteral("Intitulé du congé :"), edIntituleConge);
    formeConge->addRow(QStringLiteral("Du :"), dtpDebutConge);
    formeConge->addRow(QStringLiteral("Au :"), dtpFinConge);
    formeConge->addRow(QStringLiteral("Niveau :"), cmbNiveauConge);
    auto *boutonsConges = new QHBoxLayout;
    for (QPushButton *b : {btnAjouterConge, btnModifierConge, btnSupprimerConge})
        boutonsConges->addWidget(b);
    boutonsConges->addStretch(1);
    auto *colonneConges = new QVBoxLayout(groupeConges);
    colonneConges->addWidget(lvConges, 1);
    colonneConges->addLayout(formeConge);
    colonneConges->addLayout(boutonsConges);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(groupePeriodes, 2);
    layout->addWidget(groupeConges, 3);

    connect(lvPeriodes, &QTreeWidget::currentItemChanged, this, [this] { lvPeriodesChange(); });
    connect(lvConges, &QTreeWidget::currentItemChanged, this, [this] { lvCongesChange(); });
    connect(btnModifierPeriode, &QPushButton::clicked, this, [this] { ModifiePeriode(); });
    connect(btnAjouterPeriode, &QPushButton::clicked, this, [this] { AjoutePeriode(); });
    connect(btnSupprimerPeriode, &QPushButton::clicked, this, [this] { SupprimePeriode(); });
    connect(btnAjouterConge, &QPushButton::clicked, this, [this] { EnregistreConge(true); });
    connect(btnModifierConge, &QPushButton::clicked, this, [this] { EnregistreConge(false); });
    connect(btnSupprimerConge, &QPushButton::clicked, this, [this] { SupprimeConge(); });

    // Period buttons need only the write right; leave buttons also need a loaded collection. The
    // parent widget tells them apart, so a button added here must be created on the group it
    // belongs to.
    const bool peut = PeutEcrire(kDroitParametresEcole);
    for (QPushButton *b : {btnModifierPeriode, btnAjouterPeriode, btnSupprimerPeriode, btnAjouterConge,
                           btnModifierConge, btnSupprimerConge})
        b->setEnabled(peut && (m_conges || b->parentWidget() == groupePeriodes));

    RemplitPeriodes(1);
    RemplitConges(nullptr);
}

TPagePeriodesConges::~TPagePeriodesConges() = default;

void TPagePeriodesConges::RemplitPeriodes(int selection)
{
    // Clearing and selecting would otherwise run the handler on a half-built list. Signals stay
    // blocked to the end of the method, and the handler is called once by hand.
    const QSignalBlocker bloque(lvPeriodes);
    lvPeriodes->clear();
    for (int i = 0; i < m_periodes->Count; ++i) {
        // Index 0 of Heures is shown as period 1. ModifiePeriode reads this number back from
        // column 0, so the text must stay a plain number.
        auto *ligne = new QTreeWidgetItem(lvPeriodes, {QString::number(i + 1), m_periodes->Heures.at(i)});
        if (i + 1 == selection)
            lvPeriodes->setCurrentItem(ligne);
    }
    lvPeriodesChange();
}

void TPagePeriodesConges::lvPeriodesChange()
{
    const QTreeWidgetItem *ligne = lvPeriodes->currentItem();
    edHeurePeriode->setText(ligne ? ligne->text(1) : QString());
}

void TPagePeriodesConges::ModifiePeriode()
{
    const QTreeWidgetItem *ligne = lvPeriodes->currentItem();
    if (!ligne) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une période."));
        return;
    }
    // Taken before the write because the refill destroys the row; the same number then selects the
    // period again.
    const int periode = ligne->text(0).toInt();
    // Reading the hour inside the lambda puts an Exception thrown by LitHeurePeriode under the
    // same catch as the write.
    if (PpcEcrit([&] {
            return ChangeHeurePeriode(*m_periodes, periode, LitHeurePeriode(edHeurePeriode->text()));
        }))
        RemplitPeriodes(periode);
}

void TPagePeriodesConges::AjoutePeriode()
{
    // Count is read again after the write, so the last row is selected: when 7 periods become 8,
    // row 8.
    if (PpcEcrit([&] { return AjoutePeriodeCours(*m_periodes, LitHeurePeriode(edHeurePeriode->text())); }))
        RemplitPeriodes(m_periodes->Count);
}

void TPagePeriodesConges::SupprimePeriode()
{
    // The selected row plays no part: the last period is the one named and removed. With no period
    // the question is skipped, and the outcome is left to SupprimeDernierePeriodeCours.
    if (m_periodes->Count > 0 &&
        !AskConfirmation(QStringLiteral("Supprimer la période %1 ?").arg(m_periodes->Count)))
        return;
    // Going from 8 periods to 7 selects row 7. At 0 no row matches, and the hour field is emptied.
    if (PpcEcrit([&] { return SupprimeDernierePeriodeCours(*m_periodes); }))
        RemplitPeriodes(m_periodes->Count);
}

TConge *TPagePeriodesConges::CongeChoisi() const
{
    const QTreeWidgetItem *ligne = lvConges->currentItem();
    // The row holds a raw pointer that owns nothing. It is valid only while the leave stays in the
    // collection, so the list must be refilled after a deletion.
    return ligne ? static_cast<TConge *>(ligne->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

void TPagePeriodesConges::RemplitConges(const TConge *selection)
{
    if (!m_conges)
        return;
    {
        const QSignalBlocker bloque(lvConges);
        lvConges->clear();
        for (TConge *c : CongesScolaires(*m_conges)) {
            // A leave without an end date is shown as a single day, its start repeated as its end.
            // value() gives an empty text for a niveau outside the list.
            auto *ligne = new QTreeWidgetItem(
                lvConges, {c->LIBELLE, FormatDateShort(c->DATE_DEBUT),
                           FormatDateShort(c->DATE_FIN.IsZero() ? c->DATE_DEBUT : c->DATE_FIN),
                           kNiveauxConge.value(c->TYPE_ENSEIGNEMENT_CONCERNE)});
            ligne->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(c)));
            // Compared by address: `selection` must be the object held by the collection, not a
            // copy. Null matches no row.
            if (c == selection)
                lvConges->setCurrentItem(ligne);
        }
    }
    lvCongesChange();
}

void TPagePeriodesConges::lvCongesChange()
{
    const TConge *c = CongeChoisi();
    // Unlike the period handler, this one leaves the fields untouched when no row is current, so
    // the last values remain as a base for the next entry.
    if (!c)
        return;
    edIntituleConge->setText(c->LIBELLE);
    SetPickerDate(dtpDebutConge, c->DATE_DEBUT.Value());
    SetPickerDate(dtpFinConge, (c->DATE_FIN.IsZero() ? c->DATE_DEBUT : c->DATE_FIN).Value());
    // A negative niveau is shown as entry 0, "Tous les élèves"; a combo set to -1 would show no
    // entry.
    cmbNiveauConge->setCurrentIndex(std::max(0, c->TYPE_ENSEIGNEMENT_CONCERNE));
}

void TPagePeriodesConges::EnregistreConge(bool nouveau)
{
    if (!m_conges)
        return;
    // For a new leave existant stays null even if a row is selected, so the selected leave is not
    // handed to the write. A change needs a chosen row and stops with a warning otherwise.
    TConge *existant = nouveau ? nullptr : CongeChoisi();
    if (!nouveau && !existant) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un congé."));
        return;
    }
    TCongeScolaireSaisi saisie;
    saisie.debut = TDateTime(PickerDate(dtpDebutConge));
    saisie.fin = TDateTime(PickerDate(dtpFinConge));
    saisie.libelle = edIntituleConge->text();
    saisie.niveau = cmbNiveauConge->currentIndex();
    TConge *enregistre = nullptr;
    // A refusal arrives as an exception, so reaching the return means the write went through. By
    // then enregistre is set, and the refill can select its row.
    if (PpcEcrit([&] {
            enregistre = EnregistreCongeScolaire(*m_conges, existant, saisie);
            return true;
        }))
        RemplitConges(enregistre);
}

void TPagePeriodesConges::SupprimeConge()
{
    TConge *c = CongeChoisi();
    if (!m_conges || !c)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'effacement de ce congé ?")))
        return;
    // After a successful deletion c must not be used again; the refill drops the row that carried
    // it and selects none.
    if (PpcEcrit([&] {
            SupprimeCongeScolaire(*m_conges, c);
            return true;
        }))
        RemplitConges(nullptr);
}

void InstallPagePeriodesConges()
{
    std::vector<TParamPage> &pages = ParamHooks().Pages;
    // The title serves as the key: a second call finds the page already registered and adds
    // nothing.
    if (std::any_of(pages.begin(), pages.end(),
                    [](const TParamPage &p) { return p.Titre == kTitrePagePeriodesConges; }))
        return;
    // The school is looked up when the page is built, not when it is registered, so the page gets
    // the one the main window holds at that moment.
    pages.push_back({kTitrePagePeriodesConges, [](TFrmParam &fenetre) -> QWidget * {
                         TFrmMain *main = TFrmMain::Instance();
                         return new TPagePeriodesConges(main ? main->Ecole() : nullptr, &fenetre);
                     }});
}
