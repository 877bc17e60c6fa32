/*
 * Finds the subject lines whose grade is blank in the open period, by two separate walks over tree
 * nodes. The teacher's search remembers the last subject and class met and looks each pupil's line
 * up on his card through PlanColonnes::LigneDeMatiere. The administration's list first gathers the
 * blank lines with one query per open period number, then builds rows from the class subjects and
 * merges those of the same teacher, subject and class. Both walks release the pupils' cached cards
 * as they go, so pointers into a card must not be kept across a search.
 */
#include "gradeentry/NotesManquantes.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "gradeentry/PlanColonnes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace NotesManquantes {

const QString kTitreRecherche = QStringLiteral("  Recherche des cotes manquantes ...");
const QString kAideNC =
    QStringLiteral("  Veuillez indiquer ' NC ' s'il ne vous est pas possible d'indiquer une note");
const QString kToutesIntroduites = QStringLiteral("Toutes les cotes ont été introduites !");

QString TexteCompte(int nombre)
{
    // A negative count reads as nothing missing, like 0.
    if (nombre <= 0)
        return kToutesIntroduites;
    if (nombre == 1)
        return QStringLiteral("1 cote manquante trouvée");
    return QString::number(nombre) + QStringLiteral(" cotes manquantes trouvées");
}

namespace {

// The pupil's open period, from his own model; null without one. Errors
// (no model, no card) count as no period.
TBulletinElevePeriode *PeriodeOuverteManquantes(TEleve *eleve)
{
    try {
        TBulletinEleve *carte = eleve->GetBulletin();
        TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
        // IndexOfLastOpen is negative when no period is open; testing it first means the card is
        // asked for its open period only when the model has one.
        if (!modele || modele->GetPeriodes()->IndexOfLastOpen() < 0)
            return nullptr;
        return carte->GetPeriodeOuverte();
    } catch (const Exception &) {
        return nullptr;
    }
}

QString ProfesseursLigneManquante(const TBulletinEleveMatiere &ligne)
{
    QList<TProfesseur *> profs;
    ligne.ListeProfesseurs(profs);
    QStringList noms;
    for (const TProfesseur *p : std::as_const(profs))
        if (p)
            noms << p->GetDisplayName();
    // The single space keeps lines without a teacher under one common merging key. Two teachers
    // give "A/B", in the order the line lists them.
    return noms.isEmpty() ? QStringLiteral(" ") : noms.join(QLatin1Char('/'));
}

// The open period's PERIODENUM of the pupil's model, read without his card;
// -1 when he has none (no grid, definition, model or open period).
int NumeroPeriodeOuverteManquantes(TEleve *eleve)
{
    TGrille *grille = eleve->GetGrille();
    TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    TModeleBulletin *modele = definition ? definition->Modele : nullptr;
    if (!modele)
        return -1;
    TModeleBulletinPeriodes *periodes = modele->GetPeriodes();
    const int index = periodes->IndexOfLastOpen();
    // IndexOfLastOpen gives a position in the list, while the stored lines are matched on
    // PERIODENUM, so the position must be converted before it reaches the query.
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index)->PERIODENUM : -1;
}

// The blank lines of each pupil's current card in the open period of his
// model (class subject identifiers), one bound read per open period number
// for the whole tree rather than each card read: a pupil without card, model
// or open period has none.
QHash<TEleve *, QSet<int>> LignesVidesManquantes(const QList<TNoeudListe> &noeuds)
{
    // Pupils are grouped by period number because their models may differ: if three classes have
    // periods 2, 2 and 3 open, two queries are enough.
    QHash<int, QHash<int, TEleve *>> parPeriode; // period number -> ELEVE_ID -> pupil
    int annee = 0;
    for (const TNoeudListe &n : noeuds) {
        if (!n.Eleve)
            continue;
        const int numero = NumeroPeriodeOuverteManquantes(n.Eleve);
        if (numero >= 0) {
            parPeriode[numero].insert(n.Eleve->ELEVE_ID, n.Eleve);
            // One year serves all the queries, taken from the last pupil with an open period, so
            // the nodes must all belong to the same school year.
            annee = n.Eleve->AnneeScolaire;
        }
    }
    QHash<TEleve *, QSet<int>> vides;
    QHash<TEleve *, int> cartes; // the pupil's first card, as GetBulletin keeps it
    for (auto it = parPeriode.cbegin(); it != parPeriode.cend(); ++it) {
        TQueryInternal q;
        q.SetRequestLive(false);
        // COALESCE makes a NULL grade count as blank, like an empty or space-only one, while "NC"
        // has text and is left out. The loop below relies on the sort by pupil, then card.
        q.SQL().Add(QStringLiteral(
            "SELECT b.ELEVEID, b.BULLETINID, b.BULLETINCLASSEID, l.MATIEREID FROM BULLETIN_ELEVE_MATIERE l "
            "JOIN BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID WHERE b.ANNEESCOLAIRE = :iAnnee AND "
            "l.PERIODE_NUM = :iPeriode AND TRIM(COALESCE(l.COTE, '')) = '' ORDER BY b.ELEVEID, "
            "b.BULLETINID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(it.key());
        for (q.Open(); !q.Eof(); q.Next()) {
            // The query covers the whole school year, so it also returns pupils outside this
            // period's group; they give null here and their rows are dropped.
            TEleve *e = it.value().value(q.Fields(0).AsInteger());
            TGrille *grille = e ? e->GetGrille() : nullptr;
            const TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
            // Only a card made for the class definition of the pupil's present grid counts; his
            // cards for another definition are passed over.
            if (!definition || q.Fields(2).AsInteger() != definition->Id)
                continue;
            // The first matching card returned wins: if rows come for cards 12 and 15, the first
            // row records 12 and those of 15 are skipped.
            const int carte = cartes.value(e, q.Fields(1).AsInteger());
            if (carte != q.Fields(1).AsInteger())
                continue;
            cartes.insert(e, carte);
            vides[e].insert(q.Fields(3).AsInteger());
        }
    }
    return vides;
}

} // namespace

// One pass carries the subject, its caption and the class from node to node. A pupil is judged
// against the last ones met before him, so the nodes must come in tree order.
QList<TCoteManquanteProfesseur> RechercheCotesManquantesProfesseur(const QList<TNoeudProfesseur> &noeuds,
                                                                   const TRechercheProfesseur &recherche)
{
    QList<TCoteManquanteProfesseur> trouvees;
    TMatiere *matiere = nullptr;
    QString libelleMatiere;
    TClasse *classe = nullptr;
    bool classeRencontree = false;
    for (int i = 0; i < noeuds.size(); ++i) {
        // Stopping early still returns the rows found so far.
        if (recherche.Pas && !recherche.Pas(i))
            break;
        const TNoeudProfesseur &n = noeuds[i];
        if (n.Matiere) {
            matiere = n.Matiere;
            libelleMatiere = n.LibelleMatiere;
            continue;
        }
        if (n.EstClasse) {
            classe = n.Classe;
            classeRencontree = true;
            continue;
        }
        TEleve *eleve = n.Eleve;
        if (!eleve)
            continue;
        // The period stays the pupil's own: the workspace's is not touched.
        if (TBulletinElevePeriode *periode = PeriodeOuverteManquantes(eleve)) {
            TBulletinEleveMatiere *ligne = nullptr;
            // An error while finding the line skips this pupil only; the walk goes on with the
            // next node.
            try {
                ligne = PlanColonnes::LigneDeMatiere(periode, matiere, recherche.Professeur);
            } catch (const Exception &) {
                ligne = nullptr;
            }
            QString cote;
            if (ligne)
                ligne->GetCoteFormatee(cote);
            // No line at all is not a missing grade: a pupil whose card lacks the subject gives no
            // row.
            if (ligne && cote.trimmed().isEmpty()) {
                TCoteManquanteProfesseur r;
                r.Matiere = libelleMatiere;
                TClasse *c = classeRencontree ? classe : nullptr;
                // Without a class from the tree, the pupil's own class is used, unless
                // ClasseVideSansNoeud asks for an empty text.
                if (!c && !recherche.ClasseVideSansNoeud)
                    c = eleve->Classe;
                r.Classe = c ? c->GetLibelle() : QString();
                r.Nom = eleve->GetNomPrenom();
                r.Eleve = eleve;
                trouvees << r;
                if (recherche.Trouvee)
                    recherche.Trouvee(r, int(trouvees.size()));
            }
        }
        // This must stay after the last use of periode and ligne, which come from the card being
        // released. Without a GardeCartes callback, no card is kept.
        if (!recherche.GardeCartes || !recherche.GardeCartes(eleve))
            eleve->ReleaseBulletins();
    }
    return trouvees;
}

namespace {

// The merging rule over a list that grows: one row per teacher, subject and
// class, found through a set rather than by reading the list again.
class TFusionManquantes
{
public:
    // Keeps a reference, so the list must outlive this object. Rows already present are keyed
    // first and count as duplicates; later rows must go through Ajoute, or the set falls behind
    // the list.
    explicit TFusionManquantes(QList<TLigneCotesManquantes> &lignes) : m_lignes(lignes)
    {
        for (const TLigneCotesManquantes &l : std::as_const(lignes))
            m_cles.insert(Cle(l));
    }
    bool Ajoute(const TLigneCotesManquantes &ligne)
    {
        const QString cle = Cle(ligne);
        if (m_cles.contains(cle))
            return false;
        m_cles.insert(cle);
        m_lignes << ligne;
        return true;
    }

private:
    // The separator character keeps "AB" + "C" apart from "A" + "BC". The period is not in the
    // key, so a merged row shows the period of the first one added.
    static QString Cle(const TLigneCotesManquantes &l)
    {
        return l.Professeur + QChar(1) + l.Matiere + QChar(1) + l.Classe;
    }
    QList<TLigneCotesManquantes> &m_lignes;
    QSet<QString> m_cles;
};

} // namespace

bool AjouteLigneManquante(QList<TLigneCotesManquantes> &lignes, const TLigneCotesManquantes &ligne)
{
    // The key set is rebuilt from the whole list at each call; to add many rows, keep one
    // TFusionManquantes as ListeCotesManquantes does.
    return TFusionManquantes(lignes).Ajoute(ligne);
}

bool ListeCotesManquantes(const QList<TNoeudListe> &noeuds, QList<TLigneCotesManquantes> &lignes,
                          const std::function<void(int, int)> &pas)
{
    if (GlobalParams.OLDBULPROF == 4)
        return false;
    // Emptied first, so grades entered since the last search leave the list.
    lignes.clear();
    const QHash<TEleve *, QSet<int>> vides = LignesVidesManquantes(noeuds);
    TFusionManquantes fusion(lignes);
    const int dernier = int(noeuds.size()) - 1;
    for (int i = 0; i < noeuds.size(); ++i) {
        if (pas)
            pas(i, dernier);
        TEleve *eleve = noeuds[i].Eleve;
        if (!eleve)
            continue;
        const auto trouve = vides.constFind(eleve);
        // A pupil without blank lines is absent from the map, so his grid is not even asked for.
        TGrille *grille = trouve != vides.cend() ? eleve->GetGrille() : nullptr;
        TMatieresClasse *matieres = grille ? grille->GetMatieresClasse() : nullptr;
        if (matieres) {
            // The card's lines as its own reading would give them: in the
            // class subjects' order, asked for their label and teachers.
            TBulletinEleve carte(eleve);
            carte.ClasseBulletin = grille->GetClasseBulletin();
            carte.MatieresClasse = matieres;
            TBulletinElevePeriode periode(&carte);
            periode.PERIODE_NUM = NumeroPeriodeOuverteManquantes(eleve);
            const QString libellePeriode = periode.GetLibelle();
            for (int k = 0; k < matieres->Count(); ++k) {
                TMatiereClasse *mc = matieres->GetItem(k);
                // The class subjects are walked rather than the set, which has no order of its
                // own. A blank line whose subject is not among them gives no row.
                if (!trouve->contains(mc->Id))
                    continue;
                TBulletinEleveMatiere ligne;
                ligne.Id = mc->Id;
                ligne.MATIEREID = mc->Id;
                // The line points to the local period, which points to the local card, so neither
                // may go out of scope before it. The row keeps only texts and the class subject
                // pointer.
                ligne.Periode = &periode;
                ligne.MatiereClasse = mc;
                TLigneCotesManquantes l;
                l.Professeur = ProfesseursLigneManquante(ligne);
                l.Matiere = ligne.GetLibelleMatiere();
                l.Classe = noeuds[i].Classe;
                l.Periode = libellePeriode;
                l.MatiereClasse = mc;
                // Twenty pupils of one class lacking the same grade end up as one row.
                fusion.Ajoute(l);
            }
        }
        eleve->ReleaseBulletins();
    }
    return true;
}

QString TexteColonne(const TLigneCotesManquantes &ligne, int colonne)
{
    switch (colonne) {
    case 0:
        return ligne.Professeur;
    case 1:
        return ligne.Matiere;
    case 2:
        return ligne.Classe;
    case 3:
        return ligne.Periode;
    default:
        // An unknown column gives every row the same empty text, so sorting by it changes nothing.
        return QString();
    }
}

void TrieLignesManquantes(QList<TLigneCotesManquantes> &lignes, int colonne)
{
    // Collation rules place "É" beside "E"; a plain comparison of character codes would put it
    // after "Z".
    QCollator ordre{QLocale(QLocale::French, QLocale::Belgium)};
    ordre.setCaseSensitivity(Qt::CaseSensitive);
    // Because the sort is stable, sorting by subject and then by teacher leaves each teacher's
    // subjects in order.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [&](const TLigneCotesManquantes &a, const TLigneCotesManquantes &b) {
                         return ordre.compare(TexteColonne(a, colonne), TexteColonne(b, colonne)) < 0;
                     });
}

} // namespace NotesManquantes
