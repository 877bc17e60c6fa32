/*
 * Fills and drives a grid of one subject's marks, with a row per pupil and columns laid out by
 * PlanGrille for the chosen tab. Build drops the old content, gets or creates the pupils' cards,
 * then has ConstruitColonnes lay out the columns and RemplitRangees write the texts and store
 * pointers to pupils and card lines in the cells. EleveRangee and LigneCellule read those pointers
 * back for painting, selection and editing, so the cells must be emptied before the cards are
 * released. A typed text arrives in SaisitCellule through the grid's commit handler and is either
 * saved or put back.
 */
#include "gradeentry/ui/GrilleProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/CommentairesPredefinis.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ColonnesBulletin.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

using namespace PlanColonnes;
using ColonnesBulletin::CouleurWindows;

namespace {

// The role under which a cell keeps its raw pointer, apart from its text. The type depends on the
// position: a TEleve in column 0 of a pupil's row, a TBulletinEleveMatiere in its other columns, a
// period in the maximum row.
constexpr int kRoleObjetProf = Qt::UserRole;

void *ObjetProf(const TStringGrid *grille, int rangee, int colonne)
{
    // A cell that never received a pointer gives null here, which callers take as "nothing behind
    // this cell".
    return grille->cellData(rangee, colonne, kRoleObjetProf).value<void *>();
}

void PoseObjetProf(TStringGrid *grille, int rangee, int colonne, void *objet)
{
    // Stores the address only: the grid neither owns the object nor notices when it is deleted.
    grille->setCellData(rangee, colonne, kRoleObjetProf, QVariant::fromValue(objet));
}

QString NomAffiche(const TEleve *eleve)
{
    return eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM;
}

// One layout and one repaint for the whole rebuild, even when it throws.
class MiseAJourProf
{
public:
    explicit MiseAJourProf(TStringGrid *grille) : m_grille(grille) { m_grille->beginUpdate(); }
    ~MiseAJourProf() { m_grille->endUpdate(); }
    MiseAJourProf(const MiseAJourProf &) = delete;
    MiseAJourProf &operator=(const MiseAJourProf &) = delete;

private:
    TStringGrid *m_grille;
};

// Raises a flag for the length of a scope and then puts back its former value, not false. Guards
// can so be nested: PlaceCurseur, called from Build, raises m_detache again, and when its guard
// ends the flag is still true for the rest of Build.
class DrapeauProf
{
public:
    explicit DrapeauProf(bool &drapeau) : m_drapeau(drapeau), m_avant(drapeau) { m_drapeau = true; }
    ~DrapeauProf() { m_drapeau = m_avant; }
    DrapeauProf(const DrapeauProf &) = delete;
    DrapeauProf &operator=(const DrapeauProf &) = delete;

private:
    bool &m_drapeau;
    const bool m_avant;
};

// The edited fields of a line, put back when its save fails.
struct ValeursProf
{
    QString cote, comportement, at, cote3, remarques;

    explicit ValeursProf(const TBulletinEleveMatiere *l)
        : cote(l->COTE), comportement(l->COTE_COMPORTEMENT), at(l->COTE_AT), cote3(l->COTE_3),
          remarques(l->GetRemarques())
    {
    }
    // Writes the marks straight into the fields, because the setters check what they are given and
    // may throw.
    void Remet(TBulletinEleveMatiere *l) const
    {
        l->COTE = cote;
        l->COTE_COMPORTEMENT = comportement;
        l->COTE_AT = at;
        l->COTE_3 = cote3;
        l->SetRemarques(remarques);
    }
};

// The four kinds of column whose input goes through NormaliseCote; SaisitCellule accepts only
// these and the remarks.
bool EstColonneCote(const QString &prefixe)
{
    return prefixe == kCotationMatiere || prefixe == kCotationComportement || prefixe == kAttitudeTravail ||
           prefixe == kEvaluation;
}

} // namespace

TGrilleProfesseur::TGrilleProfesseur(TStringGrid *grdBulletin, QObject *parent)
    : QObject(parent), m_grille(grdBulletin), m_grilleVivante(grdBulletin)
{
    if (m_grille->objectName().isEmpty())
        m_grille->setObjectName(QStringLiteral("grdBulletin"));
    // The callbacks capture this object, so each one set here must also be removed in the
    // destructor.
    m_grille->setCellAttributesCallback(
        [this](int rangee, int colonne, TCellAttributes &a) { AppliqueAttributs(rangee, colonne, a); });
    m_grille->setCommitHandler(
        [this](int rangee, int colonne, QString &texte) { return SaisitCellule(rangee, colonne, texte); });
    // The comments picker's drop-down button, drawn at the right of each pupil's cell.
    m_grille->setCellOverlayCallback([this](QPainter &peintre, const QRect &rect, int rangee, int colonne) {
        if (!EleveRangee(rangee) || m_grille->columnKind(colonne) != kCommentaire)
            return;
        QStyleOption option;
        // For a cell spanning pixels 0 to 99 the arrow takes 85 to 98, leaving the last pixel
        // free; a pixel is also left above and below.
        option.rect = QRect(rect.right() - 14, rect.top() + 1, 14, rect.height() - 2);
        option.palette = m_grille->palette();
        m_grille->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &peintre, m_grille);
    });
    m_grille->verticalHeader()->hide();
    m_grille->setTextElideMode(Qt::ElideRight);
    connect(m_grille->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &at, const QModelIndex &avant) { CelluleCourante(at, avant); });
    // A click on the cell that is already current does not change the current index, so
    // CelluleCourante is not called; this connection still lets such a click ask for the comments.
    connect(m_grille, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) {
        if (m_contexte.Generation == 2 && m_grille->columnKind(at.column()) == kCommentaire &&
            EleveRangee(at.row()))
            Q_EMIT CommentairesDemandes(at.row(), at.column());
    });
}

TGrilleProfesseur::~TGrilleProfesseur()
{
    // The grid may outlive this object: its callbacks must not call it.
    if (!m_grilleVivante)
        return;
    m_grille->setCellAttributesCallback({});
    m_grille->setCellOverlayCallback({});
    m_grille->setCommitHandler({});
}

void TGrilleProfesseur::LibereEleves()
{
    // The cells point into the cards: they go first.
    m_grille->setRowCount(0);
    m_grille->clearColumns();
    // Calls into the pupils of the last Build, who must therefore still exist. When they may be
    // gone, Oublie is the one to use.
    for (TEleve *eleve : std::as_const(m_eleves))
        eleve->ReleaseBulletins();
    m_eleves.clear();
    m_eleveCourant = nullptr;
}

// Empties the grid and forgets the pupils without calling them, unlike LibereEleves, so it can be
// used once they have been deleted.
void TGrilleProfesseur::Oublie()
{
    const MiseAJourProf miseAJour(m_grille);
    m_grille->setRowCount(0);
    m_grille->clearColumns();
    m_eleves.clear();
    m_eleveCourant = nullptr;
    m_ligneMoyenne = -1;
    m_plan = Plan();
}

void TGrilleProfesseur::Prepare()
{
    // ConstruitColonnes hides the grid when there is no period to show, so each rebuild must make
    // it visible again.
    m_grille->show();
    m_grille->clearColumns();
    m_grille->setRowCount(0);
    // -1 stands for "no average row"; a row index left from an earlier tab would make a pupil's
    // row pass for the average.
    m_ligneMoyenne = -1;
    // Font and palette are set only when they differ, which spares the grid a change of style at
    // each rebuild. The point size in use is kept.
    if (m_grille->font().family() != QStringLiteral("Tahoma")) {
        QFont police(QStringLiteral("Tahoma"));
        police.setPointSize(m_grille->font().pointSize());
        m_grille->setFont(police);
    }
    if (m_grille->palette().color(QPalette::Highlight) != CouleurWindows(kCouleurSurlignage)) {
        QPalette palette = m_grille->palette();
        palette.setColor(QPalette::Highlight, CouleurWindows(kCouleurSurlignage));
        palette.setColor(QPalette::HighlightedText, Qt::black);
        m_grille->setPalette(palette);
    }
    // This is the maximum row; the pupils' rows are added later by RemplitRangees.
    m_grille->setRowCount(1);
    // Added first, so the pupils are in column 0. Every column of the plan is thereby shifted by
    // one: plan column k is grid column k + 1.
    const int eleves = m_grille->addColumn(QString(), QString(), kLargeurEleves);
    m_grille->setColumnReadOnly(eleves, true);
    m_grille->setColumnTitleColour(eleves, m_grille->palette().color(QPalette::Base));
    m_grille->setColumnTitleRaised(eleves, false);
    m_grille->setCellText(kLigneMaximum, eleves, QStringLiteral("Eleves"));
    m_grille->horizontalHeader()->setFixedHeight(kHauteurTitres);
    // Editing stays off until Build has succeeded on the active period's tab, so a half-built grid
    // opens no editor.
    m_grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Returns the pupil's card, creating it if there is none. A failure already shown to the user
// comes back as null with erreur set, while the missing model and EAbort are thrown on to Build.
TBulletinEleve *TGrilleProfesseur::CarteEleve(TEleve *eleve, bool &erreur)
{
    erreur = false;
    try {
        return eleve->GetBulletin();
    } catch (const ENoBulletinEleve &) {
        // Made once here; a second failure is shown, never replayed.
    }
    try {
        // When the creation gives null, the card is asked for again; an exception at this point
        // falls into the handlers below.
        if (TBulletinEleve *carte = eleve->CreeBulletin())
            return carte;
        return eleve->GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    erreur = true;
    return nullptr;
}

TGrilleProfesseur::Resultat TGrilleProfesseur::Build(const TContexteGrilleProfesseur &contexte)
{
    // Both flags are raised before the first row is removed: m_reconstruction makes SaisitCellule
    // refuse input and m_detache silences CelluleCourante. Being declared after them, miseAJour is
    // destroyed first, so the grid's closing update still runs with the flags up.
    const DrapeauProf reconstruction(m_reconstruction);
    const DrapeauProf detache(m_detache);
    const MiseAJourProf miseAJour(m_grille);
    // Must come before m_eleves is replaced, since it releases the cards of the previous pupils.
    LibereEleves();
    m_contexte = contexte;
    // Reset ahead of the early returns, so that a build that stops halfway leaves no plan or types
    // of the previous subject.
    m_plan = Plan();
    m_indexOuvert = -1;
    m_typeTotal = 0;
    m_typeMatiereClasse = 0;
    Prepare();
    m_eleves = contexte.Eleves;
    if (m_eleves.isEmpty() || !contexte.Matiere)
        return Resultat::SansEleve;

    // All the cards are gathered before any column is made: one pupil without a usable card stops
    // the build, and the first card is needed for the layout.
    QList<TBulletinEleve *> cartes;
    for (TEleve *eleve : std::as_const(m_eleves)) {
        bool erreur = false;
        try {
            cartes.append(CarteEleve(eleve, erreur));
        } catch (const ENoModeleBulletinAssigned &e) {
            // Generation 1 replaces the grid's content by a single wide column holding the
            // message; otherwise the message is shown in a dialog and the prepared grid stays.
            if (contexte.Generation == 1) {
                m_grille->clearColumns();
                m_grille->setRowCount(1);
                const int c = m_grille->addColumn(QString(), QString(), 330);
                m_grille->setColumnReadOnly(c, true);
                m_grille->setCellText(kLigneMaximum, c, MessageSansModele(eleve->GRILLE_CODE));
            } else {
                ShowError(e.Message());
            }
            return Resultat::SansModele;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            ShowError(e.Message());
            return Resultat::Erreur;
        }
        // CarteEleve has already shown the message, so none is shown here.
        if (erreur)
            return Resultat::Erreur;
    }

    try {
        // The list cannot be empty: there is at least one pupil, and any failure above has
        // returned.
        const Resultat colonnes = ConstruitColonnes(cartes.first());
        if (colonnes != Resultat::Construite)
            return colonnes;
        const Resultat rangees = RemplitRangees(cartes);
        if (rangees != Resultat::Construite)
            return rangees;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // A card that cannot be brought up to date: the grid stays as far as it got.
        ShowError(e.Message());
        return Resultat::Erreur;
    }
    // Only the active period can be edited, and only the other tabs get an average row, except
    // when the total type is 3.
    if (m_contexte.Onglet == Onglet::PeriodeActive) {
        m_grille->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        PlaceCurseur();
    } else if (m_typeTotal != 3) {
        AjouteLigneMoyenne();
    }
    return Resultat::Construite;
}

// Takes the first pupil's card as the pattern for the whole grid: its model, periods and subject
// line decide the columns, even if another pupil's card differs.
TGrilleProfesseur::Resultat TGrilleProfesseur::ConstruitColonnes(TBulletinEleve *premiere)
{
    TModeleBulletin *modele = premiere->GetModeleBulletin();
    TBulletinElevePeriodes *periodes = premiere->GetPeriodes();
    Entree e;
    e.generation = m_contexte.Generation;
    e.typeTotal = modele ? modele->TYPE_TOTAL : 0;
    e.indexOuvert = modele ? modele->GetPeriodes()->IndexOfLastOpen() : -1;
    // Without a school the card's own year decides: 2019 gives false, 2020 gives true.
    e.depuis2020 = m_contexte.Ecole ? m_contexte.Ecole->IsAnneeDepuis2020() : premiere->AnneeScolaire >= 2020;
    e.commentBul = GlobalParams.COMMENTBUL;
    e.largeurGrille = m_grille->width();
    e.largeurPanneauInfo = m_contexte.LargeurPanneauInfo;
    for (int i = 0; i < periodes->Count(); ++i) {
        const TBulletinElevePeriode *p = periodes->GetItem(i);
        e.periodes.append({p->GetLibelle(), p->GetCoteTotale(), p->GetTypeCoteComportement(),
                           p->GetCoteComportementMax(), p->GetTypePeriode()});
    }
    // The threshold is looked up in the first period only. If the line cannot be read, the grid is
    // built as if there were none instead of failing.
    TBulletinEleveMatiere *premiereLigne = nullptr;
    try {
        if (periodes->Count() > 0)
            premiereLigne = LigneDeMatiere(periodes->GetItem(0), m_contexte.Matiere, m_contexte.Professeur);
        e.seuil = premiereLigne && premiereLigne->HasSeuil();
    } catch (const Exception &) {
        e.seuil = false;
    }
    // The class's own record of the subject comes first, then the one attached to the first line;
    // with neither, the type is 0.
    const TMatiereClasse *mc =
        premiere->MatieresClasse ? premiere->MatieresClasse->FindByMatiere(m_contexte.Matiere) : nullptr;
    if (!mc && premiereLigne)
        mc = premiereLigne->MatiereClasse;
    e.typeMatiereClasse = mc ? mc->TYPE_MATIERE : 0;

    // Kept beyond the build because input and painting need the types to recognise masked cells.
    m_typeTotal = e.typeTotal;
    m_typeMatiereClasse = e.typeMatiereClasse;
    m_indexOuvert = e.indexOuvert;
    m_plan = PlanGrille(e, m_contexte.Onglet);
    if (m_plan.aucunePeriode) {
        m_grille->hide();
        return Resultat::AucunePeriode;
    }

    // Heading numbers returned by the grid, in the plan's order, so that a column's bande index
    // finds its heading; a negative index means no heading.
    QList<int> bandes;
    for (const Bande &b : std::as_const(m_plan.bandes))
        bandes << m_grille->addHeading(b.libelle, CouleurWindows(b.couleur), true);
    for (const Colonne &def : std::as_const(m_plan.colonnes)) {
        const int c = m_grille->addColumn(def.prefixe, def.titre, def.largeur);
        if (def.bande >= 0)
            m_grille->attachColumn(c, bandes.at(def.bande));
        m_grille->setColumnTitleColour(c, CouleurWindows(def.couleurTitre));
        m_grille->setColumnTitleRaised(c, true);
        const Qt::Alignment alignement =
            def.alignement == Alignement::Gauche ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        m_grille->setColumnTitleAlignment(c, alignement);
        m_grille->setColumnAlignment(c, alignement);
        // A column can be typed in only if neither its own definition nor the plan as a whole
        // forbids it.
        m_grille->setColumnReadOnly(c, def.lectureSeule || !m_plan.edition);
        if (def.couleurFond >= 0)
            m_grille->setColumnBackground(c, CouleurWindows(def.couleurFond));
        if (def.texteGris)
            m_grille->setColumnForeground(c, Qt::gray);
        if (def.gras)
            m_grille->setColumnBold(c, true);
        m_grille->setCellText(kLigneMaximum, c, def.ligne1);
        // The bounds test lets a plan column without a period, or with one the card does not have,
        // go without a pointer.
        if (def.periodeLigne1 >= 0 && def.periodeLigne1 < periodes->Count())
            PoseObjetProf(m_grille, kLigneMaximum, c, periodes->GetItem(def.periodeLigne1));
    }
    return Resultat::Construite;
}

TGrilleProfesseur::Resultat TGrilleProfesseur::RemplitRangees(const QList<TBulletinEleve *> &cartes)
{
    m_grille->setRowCount(kPremiereLigne + int(m_eleves.size()));
    for (int i = 0; i < m_eleves.size(); ++i) {
        const int rangee = kPremiereLigne + i;
        m_grille->setCellText(rangee, 0, NomAffiche(m_eleves.at(i)));
        PoseObjetProf(m_grille, rangee, 0, m_eleves.at(i));
        TBulletinElevePeriodes *periodes = cartes.at(i)->GetPeriodes();
        // A card with no subject line in its first period is filled before the loop below searches
        // it; otherwise the pupil's line would be missing and the whole fill would stop.
        if (periodes->Count() > 0 && periodes->GetItem(0)->GetMatieres()->Count() == 0)
            cartes.at(i)->MetAJourMatieres();
    }
    for (int k = 0; k < m_plan.colonnes.size(); ++k) {
        const Colonne &def = m_plan.colonnes.at(k);
        const int c = k + 1;
        for (int i = 0; i < m_eleves.size(); ++i) {
            const int rangee = kPremiereLigne + i;
            TBulletinElevePeriodes *periodes = cartes.at(i)->GetPeriodes();
            // A card may have fewer periods than the first one. The cell then stays empty and
            // without a pointer, so LigneCellule gives null and SaisitCellule refuses input there.
            if (def.periodeCellules < 0 || def.periodeCellules >= periodes->Count())
                continue;
            TBulletinEleveMatiere *ligne = nullptr;
            try {
                ligne = LigneDeMatiere(periodes->GetItem(def.periodeCellules), m_contexte.Matiere,
                                       m_contexte.Professeur);
            } catch (const Exception &) {
                ligne = nullptr;
            }
            // A single missing line ends the fill with one warning, not one per pupil; the cells
            // written so far remain.
            if (!ligne) {
                PoseObjetProf(m_grille, rangee, c, nullptr);
                ShowWarning(MessageMatiereManquante());
                return Resultat::MatiereManquante;
            }
            m_grille->setCellText(rangee, c, TexteCellule(ligne, def.prefixe));
            PoseObjetProf(m_grille, rangee, c, ligne);
            // The first pupil whose line is read settles a maximum shown as "0": 20 on that line
            // replaces it, and 0 empties the cell. Either way the text is no longer "0", so the
            // following pupils do not change it.
            if (m_contexte.Generation == 1 && def.prefixe == kCotationMatiere &&
                m_grille->cellText(kLigneMaximum, c) == QLatin1String("0")) {
                const float maximum = ligne->GetCoteMax();
                m_grille->setCellText(kLigneMaximum, c, maximum == 0 ? QString() : TexteNombre(maximum));
            }
        }
    }
    return Resultat::Construite;
}

// Gives the total over the threshold, as in 45/60. A subject without a class record, or a total
// that cannot be computed, leaves the cell empty instead of interrupting the caller.
QString TGrilleProfesseur::TexteSeuil(TBulletinEleveMatiere *ligne) const
{
    try {
        if (!ligne->MatiereClasse)
            return {};
        return TexteNombre(ligne->GetTotal()) + QLatin1Char('/') +
               QString::number(ligne->MatiereClasse->SEUIL);
    } catch (const Exception &) {
        return {};
    }
}

// SaisitCellule compares the typed text with this result and shows it after saving, so display and
// input must share this one formatting. An unlisted kind of column gives an empty text.
QString TGrilleProfesseur::TexteCellule(TBulletinEleveMatiere *ligne, const QString &prefixe) const
{
    QString texte;
    if (prefixe == kSeuil)
        texte = TexteSeuil(ligne);
    else if (prefixe == kCotationMatiere)
        ligne->GetCoteFormatee(texte);
    else if (prefixe == kCotationComportement)
        texte = ligne->COTE_COMPORTEMENT;
    else if (prefixe == kAttitudeTravail)
        texte = ligne->COTE_AT;
    else if (prefixe == kEvaluation)
        ligne->GetCote3Formatee(texte);
    else if (prefixe == kRemarques)
        texte = ligne->GetRemarques();
    else if (prefixe == kCommentaire)
        texte = CommentairesPredefinis::TexteNombreCommentaires(ligne->GetCommentaires()->Count());
    else if (prefixe == kTotalAn)
        texte = TexteTotal(ligne->GetTotal());
    else if (prefixe == kTotalMax)
        texte = TexteNombre(ligne->GetTotalMax());
    else if (prefixe == kPourcent)
        ligne->GetPourcentageAnnuelTexte(texte);
    return texte;
}

void TGrilleProfesseur::AjouteLigneMoyenne()
{
    const int n = m_grille->columnCount();
    // The index is noted before the row is added, so the row is already known as the average when
    // the grid first asks for its attributes or its pupil.
    m_ligneMoyenne = m_grille->rowCount();
    m_grille->setRowCount(m_ligneMoyenne + 1);
    m_grille->setCellText(m_ligneMoyenne, 0, QStringLiteral("Moyenne"));
    for (int c = 1; c < n; ++c) {
        // Leaves out the third and second columns from the end but keeps the last. With 10
        // columns, 1 to 6 and 9 are averaged while 7 and 8 stay empty.
        if (c > n - 4 && c != n - 1)
            continue;
        QStringList cellules;
        // The average is worked out from the texts on display, not from the card lines, so it
        // follows whatever TexteCellule wrote.
        for (int r = kPremiereLigne; r < m_ligneMoyenne; ++r)
            cellules << m_grille->cellText(r, c);
        m_grille->setCellText(m_ligneMoyenne, c, MoyenneColonne(cellules));
    }
}

void TGrilleProfesseur::PlaceCurseur()
{
    if (m_grille->rowCount() <= kPremiereLigne)
        return;
    for (int c = 1; c < m_grille->columnCount(); ++c)
        if (!m_grille->isColumnReadOnly(c)) {
            // The cursor is placed silently: no ElevesEntre is emitted and m_eleveCourant stays
            // null until the user moves or types.
            const DrapeauProf detache(m_detache);
            m_grille->setCurrentCell(kPremiereLigne, c);
            return;
        }
}

int TGrilleProfesseur::RangeeEleve(const TEleve *eleve) const
{
    // A null pupil matches no row, not even one whose cell holds no pointer, and gives -1.
    for (int r = kPremiereLigne; r < m_grille->rowCount(); ++r)
        if (eleve && EleveRangee(r) == eleve)
            return r;
    return -1;
}

void TGrilleProfesseur::SelectionneEleve(const TEleve *eleve)
{
    const int rangee = RangeeEleve(eleve);
    if (rangee < 0)
        return;
    int colonne = m_grille->currentColumn();
    if (colonne < 0)
        colonne = 0;
    // Keeps CelluleCourante from answering the move, so no signal goes out; that is why
    // m_eleveCourant is set by hand just below.
    const DrapeauProf detache(m_detache);
    m_grille->setCurrentCell(rangee, colonne);
    m_eleveCourant = EleveRangee(rangee);
}

TEleve *TGrilleProfesseur::EleveRangee(int rangee) const
{
    // The maximum row, the average row and indexes past the end have no pupil; callers use the
    // null result as their test for a pupil's row.
    if (rangee < kPremiereLigne || rangee >= m_grille->rowCount() || rangee == m_ligneMoyenne)
        return nullptr;
    return static_cast<TEleve *>(ObjetProf(m_grille, rangee, 0));
}

TBulletinEleveMatiere *TGrilleProfesseur::LigneCellule(int rangee, int colonne) const
{
    // Column 0 is refused because its pointer is a TEleve, which must not be cast to a card line.
    if (rangee < kPremiereLigne || colonne < 1 || rangee == m_ligneMoyenne ||
        rangee >= m_grille->rowCount() || colonne >= m_grille->columnCount())
        return nullptr;
    return static_cast<TBulletinEleveMatiere *>(ObjetProf(m_grille, rangee, colonne));
}

int TGrilleProfesseur::TypeMatiereClasse(const TBulletinEleveMatiere *ligne) const
{
    // The line's own class record prevails, since pupils in one grid may differ; the type found
    // for the first card is only the fallback.
    return ligne && ligne->MatiereClasse ? ligne->MatiereClasse->TYPE_MATIERE : m_typeMatiereClasse;
}

void TGrilleProfesseur::RafraichitSeuil(int rangee)
{
    // LigneCellule turns down an index outside the grid, so the result of the search needs no test
    // of its own.
    const int c = m_grille->findColumn(QString(kSeuil));
    if (TBulletinEleveMatiere *ligne = LigneCellule(rangee, c))
        m_grille->setCellText(rangee, c, TexteSeuil(ligne));
}

// Tells whether the line's period may still be written. It has a side effect: when the period
// turns out closed, the models in memory are updated, so the caller should have the grid rebuilt.
// A line without a model or period counts as closed.
bool TGrilleProfesseur::PeriodeToujoursOuverte(TBulletinEleveMatiere *ligne)
{
    TBulletinEleve *carte = ligne->GetBulletin();
    TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    if (!modele || !ligne->Periode)
        return false;
    const int numero = ligne->Periode->PERIODE_NUM;
    if (EstPeriodeOuverte(modele->Id, numero))
        return true;
    // Another workstation closed it: the rebuild must see it closed too.
    if (m_contexte.Ecole)
        RechargePeriodesModeles(*m_contexte.Ecole);
    else if (TModeleBulletinPeriode *p = modele->GetPeriodes()->FindByNum(numero))
        p->Verrouille = true;
    return false;
}

void TGrilleProfesseur::grdBulletinCellEdited()
{
    // The other tabs have no editor to commit.
    if (m_contexte.Onglet != Onglet::PeriodeActive)
        return;
    // A delegate's editor is a line edit in the viewport: hand its text over
    // as its own close would.
    for (QLineEdit *editeur : m_grille->viewport()->findChildren<QLineEdit *>()) {
        // An editor that has been closed can linger as a hidden child until Qt deletes it; its old
        // text must not be handed over again.
        if (!editeur->isVisible())
            continue;
        // The text is committed before the editor is closed, as closing alone would drop it. Both
        // calls go by name because these slots are protected in QAbstractItemView.
        QMetaObject::invokeMethod(m_grille, "commitData", Q_ARG(QWidget *, editeur));
        QMetaObject::invokeMethod(m_grille, "closeEditor", Q_ARG(QWidget *, editeur),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        return;
    }
}

// Decides what becomes of a typed text: true accepts it, with texte rewritten to its stored form
// after a save, and false refuses it. The steps are ordered so that the period is checked just
// before the line changes, and the line is saved before anyone is told.
bool TGrilleProfesseur::SaisitCellule(int rangee, int colonne, QString &texte)
{
    if (m_reconstruction)
        return false;
    TEleve *eleve = EleveRangee(rangee);
    if (!eleve)
        return false;
    m_eleveCourant = eleve;
    TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    if (!ligne || !ligne->Periode || m_contexte.Onglet != Onglet::PeriodeActive)
        return false;
    const QString prefixe = m_grille->columnKind(colonne);
    const bool cote = EstColonneCote(prefixe);
    if (!cote && prefixe != kRemarques)
        return false;
    const int typeMatiereClasse = TypeMatiereClasse(ligne);
    // The same condition under which AppliqueAttributs masks the cell, so a hidden mark cannot be
    // typed over; the two must change together.
    if (m_contexte.Generation == 1 && prefixe == kEvaluation && m_typeTotal == 12 && typeMatiereClasse == 1)
        return false;
    const QString stockee = TexteCellule(ligne, prefixe);
    // An unchanged text is accepted without a period check, a save or a signal, so merely leaving
    // an editor costs nothing.
    if (texte == stockee)
        return true;

    if (!PeriodeToujoursOuverte(ligne)) {
        // The cell is put back before the signal goes out, because a rebuild started by it
        // releases the cards; the line must not be used after that.
        m_grille->setCellText(rangee, colonne, stockee);
        ShowInfo(kMessagePeriodeFermee);
        Q_EMIT ReconstructionDemandee();
        return false;
    }

    // Copied before any setter runs, or there would be no earlier values to return to.
    const ValeursProf avant(ligne);
    try {
        if (prefixe == kCotationMatiere)
            ligne->SetCote(NormaliseCote(texte));
        else if (prefixe == kCotationComportement)
            ligne->SetCoteComportement(NormaliseCote(texte));
        else if (prefixe == kAttitudeTravail)
            ligne->SetCoteAT(NormaliseCote(texte));
        else if (prefixe == kEvaluation)
            ligne->SetCote3(NormaliseCote(texte));
        else {
            // The plan does not count the pupils' column, hence the - 1. A limit of 0 or less
            // means none; with a limit of 200, a remark of 200 characters passes and one of 230 is
            // cut with a message.
            const int limite = m_plan.colonnes.value(colonne - 1).maxCaracteres;
            QString remarque = texte;
            if (limite > 0 && remarque.size() > limite) {
                remarque = TextesBulletin::Limite(remarque, limite);
                ShowInfo(MessageRemarqueCoupee(limite));
            }
            ligne->SetRemarques(remarque);
        }
    } catch (const EIncorrectValue &) {
        // The setter has refused the mark: everything the explanation depends on is gathered here,
        // so MessageRefus can tell the user which values were expected.
        Refus r;
        r.prefixe = prefixe;
        r.generation = m_contexte.Generation;
        r.typeTotal = m_typeTotal;
        r.typeMatiereClasse = typeMatiereClasse;
        TBulletinEleve *carte = ligne->GetBulletin();
        TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
        r.typePeriodeModele = modele ? modele->GetTypePeriode(ligne->Periode->PERIODE_NUM) : 0;
        r.seuil = ligne->HasSeuil();
        r.valeurSeuil = ligne->MatiereClasse ? ligne->MatiereClasse->SEUIL : 0;
        // The total is asked for only when there is a threshold to compare it with.
        r.totalAnnuel = r.seuil ? ligne->GetTotal() : 0;
        r.coteStockee = ligne->COTE;
        r.maximumPeriode = ligne->Periode->GetCoteTotale();
        r.maximumLigne = ligne->GetCoteMaxPeriode();
        ligne->Periode->GetAideCoteComportement(r.aideComportement);
        ShowInfo(MessageRefus(r));
        m_grille->setCellText(rangee, colonne, stockee);
        return false;
    }
    // The threshold cell shows the total, which the new mark may change. It is refreshed again
    // below whenever the old values are put back.
    RafraichitSeuil(rangee);

    bool sauvee = false;
    try {
        TBulletinEleveMatieres *lignes = ligne->Periode->GetMatieres();
        lignes->Add(ligne);
        // A true result from Save is not enough: the line itself must also be back in the
        // unchanged state to count as saved.
        sauvee = lignes->Save() && ligne->State == osNoChange;
    } catch (const Exception &e) {
        // Without this the card in memory would keep a mark that was never stored, and later
        // totals would include it.
        avant.Remet(ligne);
        RafraichitSeuil(rangee);
        m_grille->setCellText(rangee, colonne, stockee);
        ShowError(e.Message());
        return false;
    }
    if (!sauvee) {
        avant.Remet(ligne);
        RafraichitSeuil(rangee);
        m_grille->setCellText(rangee, colonne, stockee);
        ShowWarning(MessageNonSauvegardee());
        return false;
    }
    // The cell receives the stored form of the value, which may differ from what was typed after
    // normalising or shortening.
    texte = TexteCellule(ligne, prefixe);
    Q_EMIT CotesModifiees();
    return true;
}

void TGrilleProfesseur::CelluleCourante(const QModelIndex &at, const QModelIndex &avant)
{
    if (m_detache || !at.isValid())
        return;
    // The maximum and average rows cannot hold the cursor.
    const bool interdite = at.row() < kPremiereLigne || (m_ligneMoyenne >= 0 && at.row() == m_ligneMoyenne);
    if (interdite) {
        // Going back to the former cell changes the current index again; the flag stops that
        // second call from being handled.
        const DrapeauProf detache(m_detache);
        m_grille->selectionModel()->setCurrentIndex(avant, QItemSelectionModel::ClearAndSelect);
        return;
    }
    TEleve *eleve = EleveRangee(at.row());
    if (!eleve)
        return;
    m_eleveCourant = eleve;
    // Emitted at each move to a pupil's cell, even along the same row. The current pupil is
    // already set, so a receiver that asks for it gets the new one.
    Q_EMIT ElevesEntre(eleve);
    if (m_contexte.Generation == 2 && m_grille->columnKind(at.column()) == kCommentaire)
        Q_EMIT CommentairesDemandes(at.row(), at.column());
}

// Gives the colours and fonts that depend on the cell, on top of the column settings made by
// ConstruitColonnes. The special rows and the pupils' column return early, so the code at the end
// deals only with cells that may hold a card line.
void TGrilleProfesseur::AppliqueAttributs(int rangee, int colonne, TCellAttributes &a) const
{
    const QString prefixe = m_grille->columnKind(colonne);
    if (rangee == kLigneMaximum) {
        a.readOnly = true;
        if (colonne == 0) {
            a.background = CouleurWindows(kCouleurTitre);
            a.raised = true;
            a.foreground = Qt::black;
        }
        return;
    }
    if (rangee == m_ligneMoyenne) {
        a.readOnly = true;
        a.background = CouleurWindows(kCouleurMoyenne);
        a.raised = true;
        const int derniere = m_grille->columnCount() - 1;
        if (colonne == 0) {
            a.foreground = Qt::black;
            a.alignment = Qt::AlignCenter;
        } else if (prefixe == kTotalAn || prefixe == kTotalMax) {
            a.background = Qt::white;
            a.raised = false;
        } else {
            a.foreground = Qt::black;
            a.font.setBold(colonne == derniere);
            // The average's text is compared with the text of the maximum row in the same column;
            // the last column is announced separately, as it is judged by its own rule.
            if (MoyenneEnEchec(m_grille->cellText(rangee, colonne),
                               m_grille->cellText(kLigneMaximum, colonne), colonne == derniere)) {
                a.foreground = Qt::red;
                a.font.setBold(true);
            }
        }
        return;
    }
    if (colonne == 0) {
        a.background = CouleurWindows(kCouleurEleves);
        a.foreground = Qt::white;
        a.raised = false;
        return;
    }
    // Set before the line is looked up, so the threshold column keeps its look even where a cell
    // has no line.
    if (m_plan.seuilCumulatif && colonne == 1) {
        a.background = CouleurWindows(kCouleurTotaux);
        a.foreground = Qt::blue;
        a.alignment = Qt::AlignCenter;
    }
    const TBulletinEleveMatiere *ligne = LigneCellule(rangee, colonne);
    if (!ligne)
        return;
    const bool gen1 = m_contexte.Generation == 1;
    // Text and background in the same colour hide the mark, and returning here keeps the failure
    // colours below from revealing it.
    if (gen1 && prefixe == kEvaluation && m_typeTotal == 12 && TypeMatiereClasse(ligne) == 1) {
        a.background = CouleurWindows(kCouleurMasquee);
        a.foreground = CouleurWindows(kCouleurMasquee);
        return;
    }
    // The subject mark is tested for every generation, the other three kinds for generation 1
    // only.
    const bool echec = (prefixe == kCotationMatiere && ligne->IsEchec()) ||
                       (gen1 && prefixe == kCotationComportement && ligne->IsEchecComportement()) ||
                       (gen1 && prefixe == kAttitudeTravail && ligne->IsEchecAT()) ||
                       (gen1 && prefixe == kEvaluation && ligne->IsEchecCote3());
    if (echec) {
        // A failure is bright red where the mark can still be typed and dark red in a read-only
        // column.
        a.foreground = m_grille->isColumnReadOnly(colonne) ? QColor(128, 0, 0) : QColor(Qt::red);
        a.font.setBold(true);
    }
    // The total and the percentage follow the annual result and not the period's; the column of
    // the annual maximum is left as it is.
    if ((prefixe == kTotalAn || prefixe == kPourcent) && ligne->IsEchecAnnuel()) {
        a.foreground = CouleurWindows(kCouleurEchecAnnuel);
        a.font.setBold(true);
    }
}
