/*
 * Shows one pupil's report card in a TStringGrid, with subjects as rows, periods and annual totals
 * as columns, and writes edits back to the model. Charge rebuilds the grid: columns first, then
 * rows, then the cursor. Cells carry raw model pointers beside their text: the title row holds
 * periods, column 0 the first period's lines, and the other subject cells the line they show.
 * Painting, editing and totals all find their data through these pointers, so Vide or Lache must
 * run before the report card is destroyed. An edit is checked, set in the model and saved, and a
 * failed save puts the old values back.
 */
#include "reportcard/ui/GrilleBulletin.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPalette>

#include <optional>

using namespace ColonnesBulletin;

namespace {

// Cell role that keeps the model object, separate from the displayed text.
constexpr int kRoleObjetGrille = Qt::UserRole;

const QColor &Lavande()
{
    static const QColor c = CouleurWindows(16764108);
    return c;
}
const QColor &GrisTotaux()
{
    static const QColor c = CouleurWindows(16448250);
    return c;
}

// A cell that was given no object yields null. The void * carries no type, so the caller must know
// from the row and column whether a period or a subject line was stored.
void *ObjetCellule(const TStringGrid *grille, int rangee, int colonne)
{
    return grille->cellData(rangee, colonne, kRoleObjetGrille).value<void *>();
}

// The parameter is void * on purpose: the QVariant then holds that exact type, which ObjetCellule
// asks for. A variant made from a typed pointer would read back as null.
void PoseObjet(TStringGrid *grille, int rangee, int colonne, void *objet)
{
    grille->setCellData(rangee, colonne, kRoleObjetGrille, QVariant::fromValue(objet));
}

// Type set on the class's subject, as opposed to the type of the subject itself below. The rules
// for unused columns take both. A missing link counts as 0.
int TypeMatiereClasseLigne(const TBulletinEleveMatiere *ligne)
{
    return ligne && ligne->MatiereClasse ? ligne->MatiereClasse->TYPE_MATIERE : 0;
}

int TypeMatiereLigne(const TBulletinEleveMatiere *ligne)
{
    return ligne && ligne->MatiereClasse && ligne->MatiereClasse->Matiere ? ligne->MatiereClasse->Matiere->TYPE_MATIERE
                                                                            : 0;
}

// Text and background get the same colour, so whatever text the cell holds cannot be read, and the
// cell takes no entry.
void MasqueCellule(TCellAttributes &a, const QColor &couleur)
{
    a.background = couleur;
    a.foreground = couleur;
    a.alignment = Qt::AlignCenter;
    a.readOnly = true;
}

void AspectTitre(TCellAttributes &a, Qt::Alignment alignement)
{
    a.background = Lavande();
    a.raised = true;
    a.foreground = Qt::black;
    a.alignment = alignement;
}

// One layout and one repaint for the whole grid.
class MiseAJourGrille
{
public:
    // Tying endUpdate to the destructor keeps the pair whole on early returns and exceptions.
    // Charge holds one of these while InitGrille opens another on the same grid, so beginUpdate
    // and endUpdate have to nest.
    explicit MiseAJourGrille(TStringGrid *grille) : m_grille(grille) { m_grille->beginUpdate(); }
    ~MiseAJourGrille() { m_grille->endUpdate(); }
    // A copy would call endUpdate a second time for a single beginUpdate.
    MiseAJourGrille(const MiseAJourGrille &) = delete;
    MiseAJourGrille &operator=(const MiseAJourGrille &) = delete;

private:
    TStringGrid *m_grille;
};

} // namespace

// Wires an existing grid, which is not owned, to this object. The selection connection is made to
// the grid's present selection model; if the grid were given another one, cursor moves would no
// longer arrive here.
TGrilleBulletin::TGrilleBulletin(TStringGrid *grille, QObject *parent) : QObject(parent), m_grille(grille)
{
    m_grille->setCellAttributesCallback(
        [this](int rangee, int colonne, TCellAttributes &a) { AppliqueAttributs(rangee, colonne, a); });
    m_grille->setCellImageCallback([this](int rangee, int colonne) { return ImageCellule(rangee, colonne); });
    m_grille->setCommitHandler(
        [this](int rangee, int colonne, QString &texte) { return SaisitCellule(rangee, colonne, texte); });
    m_grille->installEventFilter(this);
    m_grille->verticalHeader()->hide();
    // The AJOURNE column is read-only, so its state changes on a mouse press instead of through an
    // editor.
    connect(m_grille, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &at) { BasculeAjourne(at.row(), at.column()); });
    connect(m_grille->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &at, const QModelIndex &avant) { CelluleSelectionnee(at, avant); });
}

// Only the callbacks need clearing by hand; Qt itself drops the connections and the event filter
// when this object is destroyed.
TGrilleBulletin::~TGrilleBulletin()
{
    // The grid may outlive this object: its callbacks must not call it.
    m_grille->setCellAttributesCallback({});
    m_grille->setCellImageCallback({});
    m_grille->setCommitHandler({});
}

void TGrilleBulletin::Charge(const TContexteGrille &contexte)
{
    // Rows and columns come and go meanwhile: nobody hears of the cursor,
    // even when the load throws.
    struct Detache
    {
        // The former value is kept and put back, instead of plain false, so that a load started
        // while the flag is already set does not clear it too early.
        bool &drapeau;
        const bool avant;
        explicit Detache(bool &d) : drapeau(d), avant(d) { drapeau = true; }
        ~Detache() { drapeau = avant; }
    } detache(m_selectionDetachee);
    // Declared after detache and so destroyed before it: endUpdate still runs with the selection
    // detached.
    const MiseAJourGrille miseAJour(m_grille);
    ChargeGrille(contexte);
}

// The order is fixed: SetTypeModele wipes the columns, CreeColonnesPeriodes puts the periods in
// the title row, RemplitGrille reads them from there, and the cursor needs both rows and columns.
// A null report card empties the grid instead.
void TGrilleBulletin::ChargeGrille(const TContexteGrille &contexte)
{
    m_contexte = contexte;
    TBulletinEleve *bulletin = contexte.Bulletin;
    if (!bulletin) {
        Vide();
        return;
    }
    TModeleBulletin *modele = bulletin->GetModeleBulletin();
    // A report card without a model is laid out as type 0.
    SetTypeModele(modele ? modele->TYPE_TOTAL : 0);
    TDateTime date;
    // Only the periodic view sets a date, today's when the context gives none.
    // CreeColonnesPeriodes takes a non-zero date as the sign of that view.
    if (contexte.Vue == Vue::Periodique)
        date = contexte.Date.IsZero() ? Clock::Today() : contexte.Date;
    CreeColonnesPeriodes(bulletin, date);
    RemplitGrille(bulletin);
    AfficheAjourne(false);
    SelectPremiereCellule();
}

void TGrilleBulletin::Recharge(const TContexteGrille &contexte, bool ajourneVisible)
{
    // The cursor is read before the load, which moves it to the first editable cell.
    const int colonne = m_grille->currentColumn();
    const int rangee = m_grille->currentRow();
    Charge(contexte);
    AfficheAjourne(ajourneVisible);
    // The position is restored by number, if the new grid still has it. This happens after Charge
    // has put the flag back, so OnPeriodeSelectionnee is told of the move and a read-only column
    // is refused as usual.
    if (colonne >= 0 && colonne < m_grille->columnCount() && rangee >= 0 && rangee < m_grille->rowCount())
        m_grille->setCurrentCell(rangee, colonne);
}

void TGrilleBulletin::Vide()
{
    const MiseAJourGrille miseAJour(m_grille);
    // Cleared before the grid is touched, so that a paint callback during the rebuild returns at
    // once.
    m_contexte.Bulletin = nullptr;
    InitGrille(false);
    m_grille->setRowCount(0);
}

// Lighter than Vide: the columns stay, but the rows go along with the references to report card
// and pupil. The special rows return to -1, their mark for absent.
void TGrilleBulletin::Lache()
{
    const MiseAJourGrille miseAJour(m_grille);
    m_contexte.Bulletin = nullptr;
    m_contexte.Eleve = nullptr;
    m_ligneEducateur = -1;
    m_ligneSeparateur = -1;
    m_grille->setRowCount(0);
}

void TGrilleBulletin::SetTypeModele(int typeTotal)
{
    m_typeTotal = typeTotal;
    // Type 3 alone has the "Max" column. Its period columns therefore start at 2 instead of 1, and
    // AppliqueAttributs relies on those positions.
    InitGrille(typeTotal == 3);
}

void TGrilleBulletin::InitGrille(bool seuil)
{
    const MiseAJourGrille miseAJour(m_grille);
    AfficheAjourne(true);
    m_grille->clearColumns();
    m_grille->setRowCount(0);
    m_ligneEducateur = -1;
    m_ligneSeparateur = -1;
    // Set once: a font or palette set again would lay the grid out again.
    if (m_grille->font().family() != QStringLiteral("Tahoma")) {
        QFont police(QStringLiteral("Tahoma"));
        police.setPointSize(m_grille->font().pointSize());
        m_grille->setFont(police);
    }
    if (m_grille->palette().color(QPalette::Highlight) != CouleurWindows(13434879)) {
        QPalette palette = m_grille->palette();
        palette.setColor(QPalette::Highlight, CouleurWindows(13434879));
        palette.setColor(QPalette::HighlightedText, Qt::black);
        m_grille->setPalette(palette);
    }
    // The title row has to exist before the columns write their sub-titles into it.
    m_grille->setRowCount(1);
    const int fixe = m_grille->addColumn(QString(), QString(), 200);
    m_grille->setColumnReadOnly(fixe, true);
    // The corner: flat, in the grid's own colour.
    m_grille->setColumnTitleColour(fixe, m_grille->palette().color(QPalette::Base));
    m_grille->setColumnTitleRaised(fixe, false);
    m_grille->setCellText(kLigneTitres, fixe, QStringLiteral("Matieres"));
    m_grille->horizontalHeader()->setFixedHeight(55);
    if (seuil) {
        const int c = m_grille->addColumn(QString(kSeuil), QStringLiteral("Max"), 35);
        m_grille->setColumnTitleColour(c, Qt::white);
        m_grille->setColumnTitleRaised(c, false);
        m_grille->setColumnReadOnly(c, true);
        m_grille->setColumnAlignment(c, Qt::AlignCenter);
        m_grille->setColumnBold(c, true);
        m_grille->setCellText(kLigneTitres, c, QStringLiteral("Max"));
    }
}

// Builds the columns from left to right: a heading and its columns for each period kept, then the
// totals, then the final width of the remarks. It also decides which columns are closed; the rest
// of the class reads that back from the grid's read-only flags.
void TGrilleBulletin::CreeColonnesPeriodes(TBulletinEleve *bulletin, TDateTime date)
{
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    TModeleBulletin *modele = bulletin->GetModeleBulletin();
    const int modeleId = modele ? modele->Id : 0;
    // Runs parallel to the periods: the same index serves for both, in gardees as well.
    QList<Dates> dates;
    for (int i = 0; i < periodes->Count(); ++i)
        dates.append({periodes->GetItem(i)->GetDateDebut(), periodes->GetItem(i)->GetDateFin()});
    const int ouvert = modele ? modele->GetPeriodes()->IndexOfLastOpen() : -1;
    const TDateTime jour = Clock::Today();
    const int reference = IndexReference(dates, jour, m_contexte.VueProfesseur, ouvert);
    const QList<int> gardees = PeriodesAffichees(dates, date, m_contexte.VueProfesseur, reference);
    const bool periodique = !date.IsZero();

    for (int index : gardees) {
        TBulletinElevePeriode *periode = periodes->GetItem(index);
        const int bande = m_grille->addHeading(periode->GetLibelle(), Lavande(), true);
        const Periode p{periode->GetTypePeriode(), periode->GetTypeCoteComportement(), periode->GetCoteTotale(),
                        periode->GetCoteComportementMax()};
        const QList<Colonne> colonnes = ColonnesPeriode(m_typeTotal, p, periodique);
        // Worked out once for a period, then applied only to those of its columns that
        // ColonneFermable accepts; its second argument tells whether the column is the period's
        // last.
        const bool fermee =
            PeriodeFermee(m_contexte.Vue, m_contexte.VueProfesseur, m_contexte.Verrouillage, dates.at(index), jour);
        for (int k = 0; k < colonnes.size(); ++k) {
            const Colonne &def = colonnes.at(k);
            const int c = m_grille->addColumn(def.kind, def.titre, def.largeur);
            m_grille->attachColumn(c, bande);
            m_grille->setColumnTitleColour(c, Lavande());
            m_grille->setColumnTitleRaised(c, true);
            const Qt::Alignment alignement = def.aGauche ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            m_grille->setColumnTitleAlignment(c, alignement);
            m_grille->setColumnAlignment(c, alignement);
            m_grille->setCellText(kLigneTitres, c, def.ligne1);
            // This pointer links the column to its period. EcritLigne, EcritLigneEducateur and
            // PeriodeDeColonne all read it from the title row.
            PoseObjet(m_grille, kLigneTitres, c, periode);
            if (fermee && ColonneFermable(def.kind, k == colonnes.size() - 1)) {
                m_grille->setColumnReadOnly(c, true);
                m_grille->setColumnBackground(c, m_contexte.CouleurPeriodeFermee);
                m_grille->setColumnForeground(c, m_contexte.CouleurTexteFerme);
            }
        }
    }

    // The totals columns carry the first period, because the annual figures are read from that
    // period's lines. With no period at all they carry null, and EcritLigne skips them.
    TBulletinElevePeriode *premiere = periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
    const int totaux = m_grille->addHeading(TitreTotaux(m_typeTotal), Lavande(), true, QStringLiteral("TOTAUX"));
    for (const Colonne &def : ColonnesTotaux(m_typeTotal, modeleId, !periodique, m_contexte.Deliberation)) {
        const int c = m_grille->addColumn(def.kind, def.titre, def.largeur);
        // AJOURNE gets a heading of its own, so the totals heading does not extend over it.
        if (def.kind == kAjourne)
            m_grille->attachColumn(c, m_grille->addHeading(QString(), Lavande(), true, QStringLiteral("AJOURNE")));
        else
            m_grille->attachColumn(c, totaux);
        m_grille->setColumnTitleColour(c, Lavande());
        m_grille->setColumnTitleRaised(c, true);
        if (def.policeBlanche)
            m_grille->setColumnTitleForeground(c, Qt::white);
        m_grille->setColumnAlignment(c, Qt::AlignCenter);
        m_grille->setColumnReadOnly(c, true);
        m_grille->setColumnBackground(c, GrisTotaux());
        m_grille->setColumnForeground(c, m_contexte.CouleurTexteFerme);
        PoseObjet(m_grille, kLigneTitres, c, premiere);
    }

    const QList<int> remarques = m_grille->columnsOfKind(QString(kRemarques));
    if (!remarques.isEmpty() && bulletin->AnneeScolaire >= 2020) {
        int somme = 0;
        // The sum covers all columns, the remarks at their initial width included. AJOURNE counts
        // too when present, as ChargeGrille hides it only later.
        for (int c = 0; c < m_grille->columnCount(); ++c)
            somme += m_grille->columnWidth(c);
        const int largeur = LargeurRemarques(bulletin->AnneeScolaire, m_grille->width(), somme,
                                             int(gardees.size()));
        for (int c : remarques)
            m_grille->setColumnWidth(c, largeur);
    }
}

void TGrilleBulletin::RemplitGrille(TBulletinEleve *bulletin)
{
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // Without periods there is no line to show, and the grid keeps just its title row.
    if (periodes->Count() == 0)
        return;
    TBulletinElevePeriode *premiere = periodes->GetItem(0);
    // A first period without subjects makes the report card update them; the list is fetched after
    // that call so that it includes them.
    if (premiere->GetMatieres()->Count() == 0)
        bulletin->MetAJourMatieres();
    TBulletinEleveMatieres *lignes = premiere->GetMatieres();

    QList<TBulletinEleveMatiere *> ordre;
    QList<TBulletinEleveMatiere *> comportementales;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        // On type 3 cards, subjects of type 5 are set aside to go below the separator; the others
        // keep the model's order.
        const bool type5 = m_typeTotal == 3 && ligne->MatiereClasse && ligne->MatiereClasse->Matiere &&
                           ligne->MatiereClasse->Matiere->TYPE_MATIERE == 5;
        (type5 ? comportementales : ordre).append(ligne);
    }
    // With 8 ordinary and 3 behavioural subjects on a type 3 card, the separator falls at
    // kPremiereLigne + 8 and the behavioural ones at + 9 to + 11; an educators' row, if there is
    // one, comes at + 12.
    int rangees = kPremiereLigne + int(ordre.size());
    if (m_typeTotal == 3) {
        m_ligneSeparateur = rangees;
        rangees += 1 + int(comportementales.size());
        // The null entry stands for the separator, so that an index in ordre still gives its row
        // directly.
        ordre.append(nullptr);
        ordre.append(comportementales);
    }
    if (AUneLigneEducateur(m_typeTotal))
        m_ligneEducateur = rangees++;
    m_grille->setRowCount(rangees);

    for (int i = 0; i < ordre.size(); ++i) {
        const int rangee = kPremiereLigne + i;
        if (!ordre.at(i)) {
            m_grille->setCellText(rangee, 0, QStringLiteral("Compétences comportementales"));
            m_grille->setRowHeight(rangee, 20);
            continue;
        }
        EcritLigne(ordre.at(i), rangee);
    }
    if (m_ligneEducateur >= 0)
        EcritLigneEducateur();
}

// The line given is the first period's. For each column, the period in the title row is asked for
// its own line of the same MATIEREID, and that line is what the cell shows and edits.
void TGrilleBulletin::EcritLigne(TBulletinEleveMatiere *ligne, int rangee)
{
    m_grille->setCellText(rangee, 0, ligne->GetLibelleMatiere());
    // Column 0 keeps the first period's line: the totals are refreshed from it after an edit, and
    // the row's colours depend on it.
    PoseObjet(m_grille, rangee, 0, ligne);
    for (int c = 1; c < m_grille->columnCount(); ++c) {
        const QString kind = m_grille->columnKind(c);
        auto *periode = static_cast<TBulletinElevePeriode *>(ObjetCellule(m_grille, kLigneTitres, c));
        // Handled before the test on the period, since the threshold column belongs to none. A
        // threshold of 0 is left blank.
        if (kind == kSeuil) {
            const int seuil = ligne->MatiereClasse ? ligne->MatiereClasse->SEUIL : 0;
            m_grille->setCellText(rangee, c, seuil != 0 ? QString::number(seuil) : QString());
            PoseObjet(m_grille, rangee, c, ligne);
            continue;
        }
        if (!periode)
            continue;
        TBulletinEleveMatiere *cellule = periode->GetMatieres()->GetByMatiereClasseId(ligne->MATIEREID);
        // If the period lacks this subject, the cell stays without an object, and LigneCellule
        // later refuses to edit it.
        if (!cellule)
            continue;
        PoseObjet(m_grille, rangee, c, cellule);
        if (kind == kMaxMatiere)
            m_grille->setCellText(rangee, c, TexteMaximum(cellule->GetCoteMax()));
        else if (kind != kTotalAn && kind != kTotalMax && kind != kPourcent && kind != kAjourne)
            m_grille->setCellText(rangee, c, ValeurStockee(cellule, kind));
    }
    // Comes last and fills the total, maximum and percentage columns that the loop left without
    // text.
    RafraichitTotauxLigne(ligne, rangee);
}

// Gives the text a cell should show for what the model holds. It serves to fill the grid, to undo
// a refused entry and to show an accepted one in its stored form. A kind not listed gives an empty
// text.
QString TGrilleBulletin::ValeurStockee(TBulletinEleveMatiere *ligne, const QString &kind) const
{
    QString texte;
    if (kind == kCotationMatiere)
        ligne->GetCoteFormatee(texte);
    else if (kind == kEvaluation)
        ligne->GetCote3Formatee(texte);
    else if (kind == kCotationComportement)
        texte = ligne->COTE_COMPORTEMENT;
    else if (kind == kAttitudeTravail)
        texte = ligne->COTE_AT;
    else if (kind == kRemarques)
        texte = ligne->GetRemarques();
    return texte;
}

void TGrilleBulletin::EcritLigneEducateur()
{
    const int rangee = m_ligneEducateur;
    m_grille->setCellText(rangee, 0, QStringLiteral("Note Globale des éducateurs"));
    m_grille->setRowHeight(rangee, 20);
    TModeleBulletin *modele = m_contexte.Bulletin ? m_contexte.Bulletin->GetModeleBulletin() : nullptr;
    // Decides whether the educators' grade also appears in the subject grade column. SaisitCellule
    // applies the same test when it is typed, and the two must agree.
    const bool enCotation = EducateurEnCotationMatiere(m_typeTotal, modele ? modele->Id : 0);
    for (int c = 1; c < m_grille->columnCount(); ++c) {
        const QString kind = m_grille->columnKind(c);
        auto *periode = static_cast<TBulletinElevePeriode *>(ObjetCellule(m_grille, kLigneTitres, c));
        if (!periode || kind == kTotalAn || kind == kTotalMax || kind == kPourcent || kind == kAjourne)
            continue;
        // Cells of this row hold a period, not a subject line. LigneCellule excludes the row for
        // that reason, as its cast would be wrong here.
        PoseObjet(m_grille, rangee, c, periode);
        if (kind == kCotationComportement || (kind == kCotationMatiere && enCotation))
            m_grille->setCellText(rangee, c, periode->GetCoteEducateur());
        else if (kind == kRemarques)
            m_grille->setCellText(rangee, c, periode->REMARQUES_EDUCATEUR);
    }
}

// Rewrites the annual columns of one row, after a load or an edit. The line must be the first
// period's; columns absent from the current layout are found as -1 and skipped.
void TGrilleBulletin::RafraichitTotauxLigne(TBulletinEleveMatiere *ligne, int rangee)
{
    const int total = m_grille->findColumn(QString(kTotalAn));
    const int maximum = m_grille->findColumn(QString(kTotalMax));
    const int pourcent = m_grille->findColumn(QString(kPourcent));
    const int ajourne = m_grille->findColumn(QString(kAjourne));
    // The annual maximum and total are read once for the three columns.
    float max = 0;
    if (total >= 0 || maximum >= 0 || pourcent >= 0)
        max = ligne->GetTotalMax();
    std::optional<float> totalLu;
    // The total is computed when a column first asks for it and then reused. When no column needs
    // it, GetTotal is not called at all.
    const auto totalAnnuel = [&]() -> float {
        if (!totalLu)
            totalLu = ligne->GetTotal();
        return *totalLu;
    };
    if (total >= 0) {
        QString texte;
        try {
            QString cumul;
            TBulletinElevePeriodes *periodes = ligne->Periode && ligne->Periode->Bulletin
                                                   ? ligne->Periode->Bulletin->GetPeriodes()
                                                   : nullptr;
            const float seuil = ligne->MatiereClasse ? float(ligne->MatiereClasse->SEUIL) : 0;
            // The running total is read at the third period, or at the last one if there are
            // fewer: 5 periods give index 2, and 2 periods give index 1.
            if (m_typeTotal == 3 && seuil > 0 && periodes && periodes->Count() > 0)
                ligne->GetCumul(periodes->GetItem(std::min(2, periodes->Count() - 1)), cumul);
            // When the running total is used, or the maximum is not positive, 0 is passed as the
            // annual total and its computation is avoided.
            const bool cumulSeul = m_typeTotal == 3 && seuil > 0;
            texte = TexteTotalAnnuel(m_typeTotal, seuil, cumul, cumulSeul || max <= 0 ? 0 : totalAnnuel(), max);
        } catch (const Exception &) {
            // A failed computation blanks this cell and lets the rest of the row be filled.
            texte.clear();
        }
        m_grille->setCellText(rangee, total, texte);
        PoseObjet(m_grille, rangee, total, ligne);
    }
    if (maximum >= 0) {
        m_grille->setCellText(rangee, maximum, max > 0 ? TexteMaximum(max) : QString());
        PoseObjet(m_grille, rangee, maximum, ligne);
    }
    if (pourcent >= 0) {
        QString texte;
        // A zero maximum or a modular line passes 0 as the total, again without computing it.
        ligne->GetPourcentageAnnuelTexte(texte, max != 0 && !ligne->EstModulaire() ? totalAnnuel() : 0, max);
        m_grille->setCellText(rangee, pourcent, texte);
        PoseObjet(m_grille, rangee, pourcent, ligne);
    }
    // No text here: the object is enough for ImageCellule to choose the icon and for
    // BasculeAjourne to find the line.
    if (ajourne >= 0)
        PoseObjet(m_grille, rangee, ajourne, ligne);
}

// Puts the cursor on the first visible, editable column of the first subject row, without telling
// OnPeriodeSelectionnee. If all columns are closed, the cursor is left as it is.
void TGrilleBulletin::SelectPremiereCellule()
{
    if (m_grille->rowCount() <= kPremiereLigne)
        return;
    for (int c = 0; c < m_grille->columnCount(); ++c)
        if (!m_grille->isColumnReadOnly(c) && !m_grille->isColumnHidden(c)) {
            const bool detachee = m_selectionDetachee;
            m_selectionDetachee = true;
            m_grille->setCurrentCell(kPremiereLigne, c);
            m_selectionDetachee = detachee;
            return;
        }
}

TBulletinElevePeriode *TGrilleBulletin::PeriodeDeColonne(int colonne) const
{
    return static_cast<TBulletinElevePeriode *>(ObjetCellule(m_grille, kLigneTitres, colonne));
}

// Finds the period that a cursor column stands for. In a teacher's annual view the column does not
// matter: the open period wins, otherwise the one that ended last. In a teacher's periodic view
// even a closed column gives its period, while outside the teacher's view a read-only column gives
// null.
TBulletinElevePeriode *TGrilleBulletin::GetPeriodeColonne(int colonne) const
{
    TBulletinEleve *bulletin = m_contexte.Bulletin;
    if (!bulletin || colonne < 0 || colonne >= m_grille->columnCount())
        return nullptr;
    if (m_contexte.VueProfesseur) {
        if (m_contexte.Vue == Vue::Annuel) {
            if (TBulletinElevePeriode *ouverte = bulletin->GetPeriodeOuverte())
                return ouverte;
            // None open: the period that ended last before today.
            TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
            TBulletinElevePeriode *recente = nullptr;
            for (int i = 0; i < periodes->Count(); ++i) {
                TBulletinElevePeriode *p = periodes->GetItem(i);
                // Periods ending today or later are passed over. When two share the latest end,
                // the first in the list is kept.
                if (p->GetDateFin() < Clock::Today() && (!recente || p->GetDateFin() > recente->GetDateFin()))
                    recente = p;
            }
            return recente;
        }
        if (m_contexte.Vue == Vue::Periodique)
            return PeriodeDeColonne(colonne);
        return nullptr;
    }
    if (m_grille->isColumnReadOnly(colonne))
        return nullptr;
    return PeriodeDeColonne(colonne);
}

// Guards the cast: the title and educators' rows hold periods, and the separator holds nothing.
// Null means that the cell has no subject line to read or edit.
TBulletinEleveMatiere *TGrilleBulletin::LigneCellule(int rangee, int colonne) const
{
    if (rangee < kPremiereLigne || colonne < 1 || rangee == m_ligneEducateur || rangee == m_ligneSeparateur)
        return nullptr;
    return static_cast<TBulletinEleveMatiere *>(ObjetCellule(m_grille, rangee, colonne));
}

void TGrilleBulletin::AfficheAjourne(bool visible)
{
    for (int c : m_grille->columnsOfKind(QString(kAjourne)))
        m_grille->setColumnHidden(c, !visible);
}

bool TGrilleBulletin::AjourneVisible() const
{
    const int c = m_grille->findColumn(QString(kAjourne));
    return c >= 0 && !m_grille->isColumnHidden(c);
}

void TGrilleBulletin::SetRemarquesEditables(bool editables)
{
    for (int c : m_grille->columnsOfKind(QString(kRemarques)))
        m_grille->setColumnReadOnly(c, !editables);
}

bool TGrilleBulletin::DroitModification() const
{
    return CheckDroitModification(m_contexte.Ecole, m_contexte.Eleve, m_contexte.CodeUtilisateur);
}

bool TGrilleBulletin::PeutSelectionner(int rangee, int colonne) const
{
    return rangee >= kPremiereLigne && colonne >= 0 && !m_grille->isColumnReadOnly(colonne);
}

void TGrilleBulletin::CelluleSelectionnee(const QModelIndex &at, const QModelIndex &avant)
{
    if (m_selectionDetachee)
        return;
    // Whether the cell may take the cursor or not, the comments follow its column.
    if (OnPeriodeSelectionnee)
        OnPeriodeSelectionnee(GetPeriodeColonne(at.column()));
    if (!at.isValid() || PeutSelectionner(at.row(), at.column()))
        return;
    // Going back to the former cell emits currentChanged again; the flag stops that second call
    // from being treated as a move by the user.
    m_selectionDetachee = true;
    m_grille->selectionModel()->setCurrentIndex(avant, QItemSelectionModel::ClearAndSelect);
    m_selectionDetachee = false;
}

namespace {

// What a line's column holds, to put back after a failed save.
struct ValeurLigne
{
    QString cote, comportement, at, cote3, remarques;

    explicit ValeurLigne(const TBulletinEleveMatiere *l)
        : cote(l->COTE), comportement(l->COTE_COMPORTEMENT), at(l->COTE_AT), cote3(l->COTE_3),
          remarques(l->GetRemarques())
    {
    }
    // Puts the four grades back straight into their fields, without the setters and their checks.
    // Only the remarks go through their setter.
    void Remet(TBulletinEleveMatiere *l) const
    {
        l->COTE = cote;
        l->COTE_COMPORTEMENT = comportement;
        l->COTE_AT = at;
        l->COTE_3 = cote3;
        l->SetRemarques(remarques);
    }
};

} // namespace

// Commit handler of the grid, also called by EffaceCellule. On true, texte has been replaced by
// the form the model stores and the caller shows it. On false, the entry was not taken; where it
// was refused or could not be saved, the cell has already been rewritten from the model.
bool TGrilleBulletin::SaisitCellule(int rangee, int colonne, QString &texte)
{
    TBulletinEleve *bulletin = m_contexte.Bulletin;
    if (!bulletin || rangee < kPremiereLigne || colonne < 1)
        return false;
    const QString kind = m_grille->columnKind(colonne);
    TModeleBulletin *modele = bulletin->GetModeleBulletin();

    // Treated apart because this row edits the period itself, through fields of its own, and not a
    // subject line.
    if (rangee == m_ligneEducateur) {
        auto *periode = static_cast<TBulletinElevePeriode *>(ObjetCellule(m_grille, rangee, colonne));
        if (!periode)
            return false;
        const bool cote = kind == kCotationComportement ||
                          (kind == kCotationMatiere && EducateurEnCotationMatiere(m_typeTotal, modele ? modele->Id : 0));
        if (!cote && kind != kRemarques)
            return false;
        const QString stocke = cote ? periode->GetCoteEducateur() : periode->REMARQUES_EDUCATEUR;
        if (!DroitModification()) {
            m_grille->setCellText(rangee, colonne, stocke);
            return false;
        }
        // Both grade fields are saved, so the undo is right whichever of the two SetCoteEducateur
        // changes.
        const QString avant1 = periode->COTE_EDUCATEUR;
        const QString avant2 = periode->COTE_EDUCATEUR2;
        const QString avantRemarques = periode->REMARQUES_EDUCATEUR;
        if (cote)
            periode->SetCoteEducateur(texte);
        else
            periode->REMARQUES_EDUCATEUR = texte;
        try {
            bulletin->GetPeriodes()->Add(periode);
            bulletin->GetPeriodes()->SaveAll();
        } catch (const Exception &e) {
            // The save failed, so memory goes back to the former values; otherwise a later save
            // could write the entry that was reported as failed.
            periode->COTE_EDUCATEUR = avant1;
            periode->COTE_EDUCATEUR2 = avant2;
            periode->REMARQUES_EDUCATEUR = avantRemarques;
            m_grille->setCellText(rangee, colonne, stocke);
            ShowError(e.Message());
            return false;
        }
        // The cell shows what the period now holds, which may differ from what was typed.
        texte = cote ? periode->GetCoteEducateur() : periode->REMARQUES_EDUCATEUR;
        return true;
    }

    TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    if (!ligne || !ligne->Periode)
        return false;
    const bool cotation = kind == kCotationMatiere || kind == kCotationComportement || kind == kAttitudeTravail ||
                          kind == kEvaluation;
    if (!cotation && kind != kRemarques)
        return false;
    if (!DroitModification()) {
        m_grille->setCellText(rangee, colonne, ValeurStockee(ligne, kind));
        return false;
    }
    // For a column the subject does not use, the entry is swallowed: the cell becomes empty, true
    // is returned, and neither the model nor the storage is touched.
    if (ColonneNonUtilisee(m_typeTotal, TypeMatiereClasseLigne(ligne), TypeMatiereLigne(ligne), kind)) {
        texte.clear();
        return true;
    }
    // Taken before any setter runs, so that it holds the values from before the edit.
    const ValeurLigne avant(ligne);
    try {
        // A grade setter refuses a wrong value by throwing EIncorrectValue, which the catch below
        // explains to the user. Remarks are instead cut to the length allowed for the school year.
        if (kind == kCotationMatiere)
            ligne->SetCote(texte);
        else if (kind == kCotationComportement)
            ligne->SetCoteComportement(texte);
        else if (kind == kAttitudeTravail)
            ligne->SetCoteAT(texte);
        else if (kind == kEvaluation)
            ligne->SetCote3(texte);
        else
            ligne->SetRemarques(TextesBulletin::Limite(texte, LimiteRemarques(bulletin->AnneeScolaire)));
    } catch (const EIncorrectValue &) {
        // Gathers what MessageRefus needs to word the refusal: the column, the types of card,
        // period and subject, the maximum and the help on behaviour grades. The cell then shows
        // the model's value again.
        Refus refus;
        refus.kind = kind;
        refus.seuil = ligne->MatiereClasse && ligne->MatiereClasse->SEUIL != 0;
        refus.typePeriode = ligne->Periode->GetTypePeriode();
        refus.typeTotal = m_typeTotal;
        refus.typeMatiereClasse = TypeMatiereClasseLigne(ligne);
        refus.typeMatiere = TypeMatiereLigne(ligne);
        refus.typeComportement = ligne->Periode->GetTypeCoteComportement();
        refus.maximum = ligne->GetCoteMaxPeriode();
        ligne->Periode->GetAideCoteComportement(refus.aideComportement);
        ShowInfo(MessageRefus(refus));
        m_grille->setCellText(rangee, colonne, ValeurStockee(ligne, kind));
        return false;
    }
    // The line already holds the new value at this point. If it cannot be saved, all its values
    // are put back, so that memory and grid do not show an unsaved grade.
    if (!SauveLigne(ligne)) {
        avant.Remet(ligne);
        m_grille->setCellText(rangee, colonne, ValeurStockee(ligne, kind));
        return false;
    }
    texte = ValeurStockee(ligne, kind);
    // Just these two kinds lead to a refresh of the totals and a notice to the listener;
    // behaviour, work attitude and remarks leave both alone.
    if (kind == kCotationMatiere || kind == kEvaluation) {
        // The totals read the row's line of the first period, held by column 0.
        if (auto *premiere = static_cast<TBulletinEleveMatiere *>(ObjetCellule(m_grille, rangee, 0)))
            RafraichitTotauxLigne(premiere, rangee);
        if (OnResultatsModifies)
            OnResultatsModifies();
    }
    return true;
}

// Saves through the list of the line's period, so ligne->Periode must not be null; both callers
// test it first. On failure the error is shown here, and the caller has to restore the line.
bool TGrilleBulletin::SauveLigne(TBulletinEleveMatiere *ligne)
{
    try {
        TBulletinEleveMatieres *lignes = ligne->Periode->GetMatieres();
        lignes->Add(ligne);
        lignes->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TGrilleBulletin::EffaceCellule()
{
    const int rangee = m_grille->currentRow();
    const int colonne = m_grille->currentColumn();
    TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    // A closed column takes no change, Delete included.
    if (!ligne || m_grille->isColumnReadOnly(colonne))
        return;
    const QString kind = m_grille->columnKind(colonne);
    // Delete does not erase remarks; they can be emptied only by editing them.
    if (kind == kRemarques || !DroitModification())
        return;
    QString vide;
    // An erasure is an empty entry, with the same checks, save and refresh of totals as a typed
    // one. No editor is open to write the result, so the cell's text is set here.
    if (SaisitCellule(rangee, colonne, vide))
        m_grille->setCellText(rangee, colonne, vide);
}

// Moves the adjourned and deferred flags on to their next state at each press in the AJOURNE
// column. That column carries the first period's line, so the flags are kept there. A press on the
// title, separator or educators' row finds no line and does nothing.
void TGrilleBulletin::BasculeAjourne(int rangee, int colonne)
{
    if (m_grille->columnKind(colonne) != kAjourne)
        return;
    TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    if (!ligne || !ligne->Periode || !DroitModification())
        return;
    const Ajournement avant{ligne->AJOURNE, ligne->DIFFERE};
    const Ajournement apres = AjournementSuivant(avant);
    ligne->AJOURNE = apres.ajourne;
    ligne->DIFFERE = apres.differe;
    m_grille->setCellText(rangee, colonne, QString());
    if (!SauveLigne(ligne)) {
        // Not saved, so both flags return to their former state before the icon is drawn again.
        ligne->AJOURNE = avant.ajourne;
        ligne->DIFFERE = avant.differe;
    }
    // The icon is derived from the flags at paint time and the cell's own data does not show the
    // change, so a repaint is asked for.
    m_grille->viewport()->update();
}

bool TGrilleBulletin::eventFilter(QObject *watched, QEvent *event)
{
    // Only the grid itself is watched, so a cell editor, being a separate widget, keeps its own
    // Delete key. The key is consumed here even when the cell cannot be erased.
    if (watched == m_grille && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        EffaceCellule();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QIcon TGrilleBulletin::ImageCellule(int rangee, int colonne) const
{
    if (m_grille->columnKind(colonne) != kAjourne)
        return {};
    const TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    if (!ligne)
        return {};
    return img16().value(ImageAjournement({ligne->AJOURNE, ligne->DIFFERE}));
}

// Runs for a cell when the grid asks for its look, so it changes nothing but the attributes. The
// numbered steps go from general to particular and later ones override earlier ones, so their
// order is part of the result.
void TGrilleBulletin::AppliqueAttributs(int rangee, int colonne, TCellAttributes &a) const
{
    // After Vide or Lache there is no report card left to consult.
    if (!m_contexte.Bulletin)
        return;
    const QString kind = m_grille->columnKind(colonne);
    const QColor &ferme = m_contexte.CouleurPeriodeFermee;
    const TBulletinEleveMatiere *ligneFixe =
        rangee >= kPremiereLigne ? static_cast<const TBulletinEleveMatiere *>(ObjetCellule(m_grille, rangee, 0))
                                 : nullptr;
    const TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    // True for real subject rows only; the separator and educators' rows have no object in column
    // 0.
    const bool ligneMatiere = ligneFixe && rangee != m_ligneEducateur && rangee != m_ligneSeparateur;

    // 1. The subjects' column.
    if (colonne == 0 && rangee >= kPremiereLigne) {
        a.raised = false;
        a.background = CouleurWindows(16751001);
        a.foreground = Qt::white;
        a.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int type = TypeMatiereClasseLigne(ligneFixe);
        if (type == 10)
            a.background = CouleurWindows(7849597);
        else if (type == 11 || type == 12)
            a.background = CouleurWindows(10840237);
    }
    // 2. The grade column a subject of a type-12 card does not use.
    if (ligneMatiere && ColonneNonUtilisee(m_typeTotal, TypeMatiereClasseLigne(ligneFixe), TypeMatiereLigne(ligneFixe), kind)) {
        a.background = ferme;
        a.foreground = ferme;
        a.alignment = Qt::AlignCenter;
    }
    // 3. Competence cards.
    if (m_typeTotal == 3 && rangee >= kPremiereLigne) {
        if (colonne == 1) {
            a.raised = false;
            a.background = GrisTotaux();
            a.foreground = Qt::blue;
            a.alignment = Qt::AlignCenter;
        }
        if (kind == kTotalAn) {
            a.foreground = Qt::black;
            a.font.setBold(true);
        }
        // On these cards column 1 is the "Max" column and column 2 the first of the period
        // columns. Both are blanked for subjects whose class type is not 3.
        if (ligneMatiere && TypeMatiereClasseLigne(ligneFixe) != 3 && (colonne == 1 || colonne == 2)) {
            a.background = ferme;
            a.foreground = ferme;
            a.alignment = Qt::AlignCenter;
        }
    }
    // 4. The sub-title row takes no value.
    if (rangee == kLigneTitres) {
        a.readOnly = true;
        if (colonne == 0) {
            AspectTitre(a, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            a.background = ferme;
            a.foreground = QColor(0, 0, 128);
            a.font.setBold(true);
        }
    }
    // 5. The educators' row.
    if (rangee == m_ligneEducateur) {
        TModeleBulletin *modele = m_contexte.Bulletin->GetModeleBulletin();
        // The subject grade column is masked only when the educators' grade is not shown there, by
        // the same rule as in EcritLigneEducateur. Of the remaining columns, only grades and
        // remarks stay open to entry.
        if (colonne == 0)
            AspectTitre(a, Qt::AlignCenter);
        else if (kind == kMaxMatiere || kind == kEvaluation ||
                 (kind == kCotationMatiere && !EducateurEnCotationMatiere(m_typeTotal, modele ? modele->Id : 0)))
            MasqueCellule(a, ferme);
        else
            a.alignment = (a.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        if (kind != kCotationComportement && kind != kCotationMatiere && kind != kRemarques)
            a.readOnly = true;
    }
    // 6. Competence cards: the separator and the behavioural competences.
    if (m_typeTotal == 3) {
        if (rangee == m_ligneSeparateur) {
            if (colonne == 0)
                AspectTitre(a, Qt::AlignCenter);
            else
                MasqueCellule(a, ferme);
        } else if (m_ligneSeparateur >= 0 && rangee > m_ligneSeparateur && rangee != m_ligneEducateur &&
                   (kind == kCotationMatiere || kind == kSeuil || kind == kAttitudeTravail)) {
            MasqueCellule(a, ferme);
        }
        // Type 3 cards stop here, so the colours for failed values below do not apply to them.
        return;
    }
    // 7. Failed values.
    if (!ligne || colonne < 1 || !ligneMatiere)
        return;
    // A failure in an open column is red and bold. In a closed one it takes the context's own
    // colour, and is bold only in the teacher's view.
    const bool fermee = m_grille->isColumnReadOnly(colonne);
    auto echec = [&]() {
        a.foreground = fermee ? m_contexte.CouleurEchecFerme : QColor(Qt::red);
        a.font.setBold(!fermee || m_contexte.VueProfesseur);
    };
    if ((kind == kCotationMatiere && ligne->IsEchec()) ||
        (kind == kCotationComportement && ligne->IsEchecComportement()) ||
        (kind == kAttitudeTravail && ligne->IsEchecAT()) || (kind == kEvaluation && ligne->IsEchecCote3()))
        echec();
    // The line here is the first period's, asked about the whole year. A failed total turns red
    // and bold, while a failed percentage keeps black text on a coloured background.
    if ((kind == kTotalAn || kind == kPourcent) && ligne->IsEchecAnnuel()) {
        if (kind == kTotalAn) {
            a.foreground = QColor(200, 0, 0);
            a.font.setBold(true);
        } else {
            a.foreground = Qt::black;
            a.background = CouleurWindows(9540095);
        }
    }
}
