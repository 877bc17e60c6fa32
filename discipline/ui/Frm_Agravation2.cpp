/*
 * Builds and runs the sanction dialog in two modes, chosen by which setup method the caller uses.
 * InitAggravation prepares a new fact and a new sanction that Valide fills and the caller then
 * takes; InitForFact binds the dialog to an existing fact, and Valide then writes the sanction to
 * the pupil's register itself. In both modes the planning grid feeds schedule entries: an edited
 * cell goes through CelluleModifiee, which tracks newly made entries in m_crees, and
 * RemplitSanction later moves the dated ones into the sanction. One setup call must come before
 * Valide.
 */
#include "discipline/ui/Frm_Agravation2.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/StringGrid.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/SanctionSaisie.h"
#include "discipline/ui/GrilleHoraires.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Handed to PrepareGrilleHoraires only; the row loops and checks below read rowCount() from the
// grid, so they follow a change of this value.
constexpr int kLignesAgravation = 6;
}

TFrmAgravation2::TFrmAgravation2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAgravation2"));
    setWindowTitle(QStringLiteral("Agravation d'une Sanction"));
    auto *racine = new QVBoxLayout(this);
    PanTop = new QWidget(this);
    PanTop->setObjectName(QStringLiteral("PanTop"));
    auto *lt = new QVBoxLayout(PanTop);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(new QLabel(QStringLiteral("Motif de l'agravation:"), PanTop));
    memMotif = new QPlainTextEdit(PanTop);
    memMotif->setObjectName(QStringLiteral("memMotif"));
    memMotif->setMaximumHeight(60);
    lt->addWidget(memMotif);
    racine->addWidget(PanTop);

    auto *f = new QFormLayout;
    cmbTypeSanction = new QComboBox(this);
    cmbTypeSanction->setObjectName(QStringLiteral("cmbTypeSanction"));
    cmbLieuSanction = new QComboBox(this);
    cmbLieuSanction->setObjectName(QStringLiteral("cmbLieuSanction"));
    cmbLieuSanction->setEditable(true);
    cmbLieuSanction->addItems({QStringLiteral("à domicile"), QStringLiteral("à l'école")});
    // Adding items to an empty combo selects the first one; -1 undoes that, so the place starts
    // blank and the user may pick an entry or type another.
    cmbLieuSanction->setCurrentIndex(-1);
    HyperGrid2 = new TStringGrid(this);
    HyperGrid2->setObjectName(QStringLiteral("HyperGrid2"));
    PrepareGrilleHoraires(HyperGrid2, kLignesAgravation, false);
    memTravail = new QPlainTextEdit(this);
    memTravail->setObjectName(QStringLiteral("memTravail"));
    // The motive is the new fact's summary.
    LieAColonne(memMotif, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("RESUMES"));
    LieAColonne(cmbLieuSanction, QStringLiteral("SANCTION_DISCIPLINE"), QStringLiteral("LIEU"));
    LieAColonne(memTravail, QStringLiteral("SANCTION_DISCIPLINE"), QStringLiteral("TRAVAIL"));
    f->addRow(QStringLiteral("Sanction Attribuée:"), cmbTypeSanction);
    f->addRow(QStringLiteral("Lieu de la sanction:"), cmbLieuSanction);
    f->addRow(QStringLiteral("Planification:"), HyperGrid2);
    f->addRow(QStringLiteral("Travail Imposé:"), memTravail);
    racine->addLayout(f);

    auto *boutons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Valider"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Annuler"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    boutons->addStretch();
    boutons->addWidget(BitBtn1);
    boutons->addWidget(BitBtn2);
    racine->addLayout(boutons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmAgravation2::Valide);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Carries each edit over to the row's schedule entry. The row is taken from the first changed
    // index, which fits edits made cell by cell.
    connect(HyperGrid2->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &a, const QModelIndex &) {
                if (a.isValid())
                    CelluleModifiee(a.row());
            });
    // A double click opens the day picker in the date column only; elsewhere it has no extra
    // effect here.
    connect(HyperGrid2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == chDate)
            ChoisitDate(i.row());
    });
}

TFrmAgravation2::~TFrmAgravation2()
{
    // Frees the entries still held by the dialog: those of a cancelled input, and rows left out of
    // the sanction for want of a valid date. Entries given to a sanction have been taken out of
    // the list before, so they are not deleted here.
    qDeleteAll(m_crees);
}

// Both pointers may be null: the matching part of the text is then left empty. The two objects are
// made afresh on each call, and Valide relies on them existing in this mode.
void TFrmAgravation2::InitAggravation(const TTypeSanction &types, const QStringList &, TSanction *sanction,
                                      THoraireSanction *entree)
{
    m_nouveauFait = std::make_unique<TFaitDiscipline>();
    m_nouvelleSanction = std::make_unique<TSanction>();
    cmbTypeSanction->clear();
    cmbTypeSanction->addItems(types.TabTypeSanction);
    cmbTypeSanction->setCurrentIndex(-1);
    // The date is written in French whatever the system language. For a sanction "Retenue" planned
    // on 3 March 2025, the motive ends with "à la date du lundi 3 mars 2025".
    const QLocale fr(QLocale::French);
    memMotif->setPlainText(
        QStringLiteral("La sanction suivante a été imposée : ") + (sanction ? sanction->Libelle : QString()) +
        QLatin1Char('\n') + QStringLiteral("et n'a pas été accomplie à la date du ") +
        (entree ? fr.toString(entree->DateSanction.ToDate(), QStringLiteral("dddd d MMMM yyyy"))
                : QString()));
    memTravail->setPlainText(sanction ? sanction->Travail : QString());
}

void TFrmAgravation2::InitForFact(TEcole *ecole, TFaitDiscipline *fait)
{
    PanTop->hide();
    resize(width(), 350);
    setWindowTitle(QStringLiteral("Agravation d'une Sanction"));
    // Switches Valide to the recording path; the hidden motive is then neither checked nor read.
    m_pourFait = true;
    m_ecole = ecole;
    m_fait = fait;
    // The fact holds only the pupil's id, so the pupil is looked up in the school. A null result
    // leaves the type list empty and makes Valide return without recording.
    m_eleve = ecole && fait ? ecole->GetEleveById(fait->EleveID) : nullptr;
    cmbTypeSanction->clear();
    TRegistreDiscipline *reg = m_eleve ? m_eleve->GetRegistreDiscipline() : nullptr;
    if (reg && reg->TabTypeSanctions()) {
        TTypeSanctions *types = reg->TabTypeSanctions();
        // Stays -1, meaning no selection, unless a label equals the proposed sanction exactly.
        // With "Avertissement" and "Retenue" listed and "Retenue" proposed, it becomes 1; of two
        // equal labels the later one wins.
        int choisi = -1;
        for (int i = 0; i < types->Count(); ++i) {
            cmbTypeSanction->addItem(types->GetItem(i)->Libelle);
            if (fait && !fait->SanctionProposee.isEmpty() &&
                types->GetItem(i)->Libelle == fait->SanctionProposee)
                choisi = i;
        }
        // Must follow the loop, since adding the first item to the empty combo selects it.
        cmbTypeSanction->setCurrentIndex(choisi);
    }
    if (fait && !fait->TravailPropose.isEmpty())
        memTravail->setPlainText(fait->TravailPropose);
}

bool TFrmAgravation2::HasHoraireDate() const
{
    return GrilleADate(HyperGrid2);
}

void TFrmAgravation2::CelluleModifiee(int ligne)
{
    if (ligne < 0 || ligne >= HyperGrid2->rowCount())
        return;
    // A true result is taken to mean that the row has just received its own entry. The dialog
    // records it at once, so that the destructor can free it if no sanction takes it.
    if (ReporteLigneSurHoraire(HyperGrid2, ligne, false))
        m_crees << HoraireDeLigne(HyperGrid2, ligne);
}

void TFrmAgravation2::ChoisitDate(int ligne)
{
    const THoraireSanction *h = HoraireDeLigne(HyperGrid2, ligne);
    // An entry already marked as carried out keeps its date.
    if (h && h->Realise)
        return;
    TDateTime jour;
    // The day already in the cell is offered first. The return value is not used, so the picker
    // also opens on an empty or unreadable cell.
    LitDateHoraire(HyperGrid2->cellText(ligne, chDate), jour);
    if (!ChoisitJour(this, jour))
        return;
    HyperGrid2->setCellText(ligne, chDate, TexteDateHoraire(jour));
}

// Moves the dated entries from the dialog into s, then copies type, place and work. Valide calls
// it after its checks have passed, because the entries change hands here.
void TFrmAgravation2::RemplitSanction(TSanction *s)
{
    for (int r = 0; r < HyperGrid2->rowCount(); ++r)
        if (THoraireSanction *h = HoraireDeLigne(HyperGrid2, r)) {
            // A row typed without a valid date holds no day to carry out.
            if (h->DateSanction.IsZero())
                continue;
            // Taken off the list before being handed over; otherwise the destructor would delete
            // an entry the sanction still uses.
            m_crees.removeOne(h);
            s->AddHoraireSanction(h);
        }
    s->Libelle = cmbTypeSanction->currentText();
    s->Lieu = cmbLieuSanction->currentText();
    s->Travail = memTravail->toPlainText();
}

void TFrmAgravation2::Valide()
{
    m_peutFermer = false;
    if (!m_pourFait) {
        // An empty string means the input is accepted; otherwise the text is shown and the dialog
        // stays open with its content intact.
        const QString refus =
            RefusAggravation(memMotif->toPlainText(), cmbTypeSanction->currentText(), HasHoraireDate());
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
        RemplitSanction(m_nouvelleSanction.get());
        m_nouveauFait->SetResume(memMotif->toPlainText());
        m_peutFermer = true;
        accept();
        return;
    }
    TRegistreDiscipline *reg = m_eleve ? m_eleve->GetRegistreDiscipline() : nullptr;
    if (!reg || !m_fait)
        return;
    const QString type = cmbTypeSanction->currentText();
    // The family decides whether a date is required: a type with a blank family passes with no
    // date, while one with a family needs at least one dated row. A type is needed in both cases.
    const QString famille = reg->TabTypeSanctions() ? reg->TabTypeSanctions()->GetFamille(type) : QString();
    if (type.trimmed().isEmpty() || (!famille.trimmed().isEmpty() && !HasHoraireDate())) {
        ShowWarning(QStringLiteral(
            "L'attribution d'un sanction type et une date de sanction sont des informations obligatoires."));
        return;
    }
    auto s = std::make_unique<TSanction>();
    RemplitSanction(s.get());
    // Kept so that the catch block can put the fact's previous validation date back.
    const TDateTime avant = m_fait->ValidProvi;
    try {
        // The register is told of the change before the fact is touched, and Save comes last, once
        // the date and the sanction are in place.
        reg->Modify(m_fait);
        m_fait->ValidProvi = TDateTime::FromDate(QDate::currentDate());
        // The fact takes over the sanction here; the local pointer is empty afterwards and no
        // longer deletes it.
        m_fait->AddSanction(s.release());
        reg->Save();
    } catch (const Exception &e) {
        m_fait->ValidProvi = avant;
        ShowWarning(e.Message());
        return;
    }
    m_peutFermer = true;
    accept();
}

// Gives the fact away: the member is null afterwards, so a second call returns null until
// InitAggravation runs again.
std::unique_ptr<TFaitDiscipline> TFrmAgravation2::PrendNouveauFait()
{
    return std::move(m_nouveauFait);
}

// Same handover as for the fact. The sanction carries its schedule entries with it, so it can
// outlive the dialog.
std::unique_ptr<TSanction> TFrmAgravation2::PrendNouvelleSanction()
{
    return std::move(m_nouvelleSanction);
}

void TFrmAgravation2::showEvent(QShowEvent *event)
{
    // The base class handles the event first, then the focus goes to the sanction type, which both
    // modes require.
    QDialog::showEvent(event);
    m_peutFermer = true;
    cmbTypeSanction->setFocus();
}
