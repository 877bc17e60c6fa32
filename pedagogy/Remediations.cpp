/*
 * Saves remediation types and builds the summary of the remediations decided in a period, from the
 * query to the data for printing. ListBetween reads the rows, and ConstruitRecapitulatif groups
 * them under their types and sorts every level. CocheNoeud and CocheTout then change the ticks
 * kept in the nodes themselves, and DonneesImpressionRecap turns the ticked part into document
 * trees. The tree belongs to the caller and is passed from step to step; the code itself keeps
 * only the collator and the label lists, built once.
 */
#include "pedagogy/Remediations.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The French workstation's order, case ignored.
const QCollator &CollateurRecap()
{
    // Built on the first call and then shared, because the keys compared with one another must
    // come from the same collator settings.
    static const QCollator collateur = [] {
        QCollator c(QLocale(QLocale::French, QLocale::Belgium));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collateur;
}

// Node-based: a key's address stays valid while others are added.
using TClesTriRecap = std::unordered_map<QString, QCollatorSortKey>;

// A pupil's or a class's name comes back on many nodes: its key is made once.
const QCollatorSortKey &CleTriRecap(TClesTriRecap &cles, const QString &texte)
{
    auto it = cles.find(texte);
    // The key is computed only on a miss. QCollatorSortKey has no default constructor, so the
    // map's operator[] could not be used here.
    if (it == cles.end())
        it = cles.emplace(texte, CollateurRecap().sortKey(texte)).first;
    return it->second;
}

void TrieNoeudsRecap(QList<TNoeudRecap> &noeuds, TClesTriRecap &cache)
{
    // Children are sorted before the size test, otherwise the children of a lone node would stay
    // unsorted.
    for (TNoeudRecap &n : noeuds)
        TrieNoeudsRecap(n.Enfants, cache);
    if (noeuds.size() < 2)
        return;
    struct Cle
    {
        // Pointers into the cache, not copies. They hold while further keys are added, as the map
        // does not move its elements.
        const QCollatorSortKey *texte, *classe;
        qsizetype index;
    };
    std::vector<Cle> cles;
    cles.reserve(size_t(noeuds.size()));
    for (qsizetype i = 0; i < noeuds.size(); ++i)
        cles.push_back(
            {&CleTriRecap(cache, noeuds.at(i).Texte), &CleTriRecap(cache, noeuds.at(i).Classe), i});
    // The class only decides between equal texts: "Dupont" of 3A comes before "Dupont" of 5B.
    // Nodes equal on both keep the order of the query, by council date.
    std::stable_sort(cles.begin(), cles.end(), [](const Cle &a, const Cle &b) {
        const int t = a.texte->compare(*b.texte);
        return t != 0 ? t < 0 : a.classe->compare(*b.classe) < 0;
    });
    QList<TNoeudRecap> tries;
    tries.reserve(noeuds.size());
    // The sort moved only small keys; here each node is moved once with its whole subtree. Each
    // index occurs once in `cles`, so no node is read after its move.
    for (const Cle &k : cles)
        tries << std::move(noeuds[k.index]);
    noeuds = std::move(tries);
}

void CocheToutRecap(TNoeudRecap &n, bool coche)
{
    // Goes down to every level, but a node without a box keeps its state, so a remediation node
    // never becomes ticked.
    if (n.Cochable)
        n.Coche = coche;
    for (TNoeudRecap &e : n.Enfants)
        CocheToutRecap(e, coche);
}

bool UnCocheRecap(const TNoeudRecap &n)
{
    // A ticked box counts only on a node that has one. The search goes down the tree and stops at
    // the first hit; a node without children gives false.
    if (n.Cochable && n.Coche)
        return true;
    return std::any_of(n.Enfants.cbegin(), n.Enfants.cend(), UnCocheRecap);
}

TNoeudDocument NoeudEleveRecap(const TNoeudRecap &remediation)
{
    TNoeudDocument d(remediation.Texte);
    d.Pose(QStringLiteral("ELEVE"), remediation.NomEleve);
    d.Pose(QStringLiteral("CLASSE"), remediation.Classe);
    d.Pose(QStringLiteral("REMARQUE"), remediation.Remarques);
    return d;
}

// A teacher's or a type-2 pupil's section: its node and one node per
// remediation under it.
TNoeudDocument SectionRecap(const TNoeudRecap &enfant)
{
    TNoeudDocument section(enfant.Texte);
    // PROF takes the section's caption whatever its kind: the teacher's name, or the pupil's name
    // for an EleveMatieres node.
    section.Pose(QStringLiteral("PROF"), enfant.Texte);
    for (const TNoeudRecap &r : enfant.Enfants) {
        // Under a pupil, the child's Texte is the subject's label, and that is what goes into
        // ELEVE; the pupil's name serves as the caption of each line.
        if (enfant.Nature == TNoeudRecap::Genre::EleveMatieres) {
            TNoeudDocument d(enfant.Texte);
            d.Pose(QStringLiteral("ELEVE"), r.Texte);
            section.Enfants << d;
        } else {
            section.Enfants << NoeudEleveRecap(r);
        }
    }
    return section;
}

QString ModeEleveRecap(const TNoeudRecap &enfant)
{
    return enfant.Nature == TNoeudRecap::Genre::EleveMatieres ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// ------------------------------------------------------------ types list

const QStringList &LibellesTypeChamps()
{
    // The position is the stored TYPE_CHAMPS, and ConstruitRecapitulatif switches on the same
    // numbers: 0 and 1 list pupils directly, 2 groups subjects by pupil, 3 groups pupils by
    // teacher. Inserting a label in the middle would rename existing types.
    static const QStringList l = {QStringLiteral("Standard"), QStringLiteral("Texte"),
                                  QStringLiteral("Matière"), QStringLiteral("Professeur")};
    return l;
}

const QStringList &LibellesDegres()
{
    static const QStringList l = {QStringLiteral("Tout le monde"),
                                  QStringLiteral("1er degré commun"),
                                  QStringLiteral("1er degré différencié"),
                                  QStringLiteral("2e et 3e degré général de transition"),
                                  QStringLiteral("2e degré technique et professionnel"),
                                  QStringLiteral("3e degré technique et professionnel"),
                                  QStringLiteral("Alternance")};
    return l;
}

QString LibelleDegre(int degre)
{
    // value() checks the bounds, so -1 or 7 gives an empty text, where at() requires a valid
    // index.
    return LibellesDegres().value(degre);
}

QString LibelleSurUneLigne(const QString &texte)
{
    QString t = texte;
    // Replaced before the single characters, so that a Windows line break leaves one blank and not
    // two. Tabs are kept here, unlike in the competence labels.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

TRemediationType *EnregistreTypeRemediation(TRemediationsTypes &types, TRemediationType *type,
                                            const QString &libelle, int typeChamps, int degre)
{
    const QString propre = LibelleSurUneLigne(libelle);
    // The search uses the one-line label, the form that is stored. Finding the type itself is no
    // conflict: it may be saved again under its own name.
    const TRemediationType *meme = types.FindByLibelle(propre);
    if (meme && meme != type)
        throw ERemediationTypeExist(
            QStringLiteral("Une remédiation avec un nom identique existe déjà dans le système"));
    if (!type) {
        // The smart pointer owns the new type until the save succeeds. On failure the type is
        // taken off the list before it is destroyed, so the list never keeps a dangling pointer;
        // on success release() gives up the ownership.
        auto nouveau = std::make_unique<TRemediationType>();
        nouveau->LIBELLE = propre;
        nouveau->TYPE_CHAMPS = typeChamps;
        nouveau->DEGRE = degre;
        types.Add(nouveau.get());
        try {
            types.Save();
        } catch (...) {
            // Refused or failed: the list is as before.
            types.Items.removeOne(nouveau.get());
            throw;
        }
        return nouveau.release();
    }
    // Copied before the first change, to have the old values when the save fails.
    const TRemediationType avant = *type;
    type->LIBELLE = propre;
    type->TYPE_CHAMPS = typeChamps;
    type->DEGRE = degre;
    types.Add(type);
    try {
        types.Save();
    } catch (...) {
        // The object stays in the list, so its fields are put back one by one instead of replacing
        // it; pointers held elsewhere remain valid. State goes back with them, to match the
        // restored values.
        type->LIBELLE = avant.LIBELLE;
        type->TYPE_CHAMPS = avant.TYPE_CHAMPS;
        type->DEGRE = avant.DEGRE;
        type->State = avant.State;
        throw;
    }
    return type;
}

// ------------------------------------------------------------ summary

QList<TLigneRecap> ListBetween(int annee, TDateTime debut, TDateTime fin)
{
    QList<TLigneRecap> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.CONSEIL_CLASSE_ID, "
                               "REMEDIATION.REMEDIATION_ID, REMEDIATION.TYPE_REMEDIATION_ID, "
                               "REMEDIATION.PROFESSEUR_ID, REMEDIATION.MATIERE_ID, REMEDIATION.TEXTE"));
    q.SQL().Add(QStringLiteral("FROM CONSEIL_CLASSE, REMEDIATION"));
    q.SQL().Add(QStringLiteral("WHERE CONSEIL_CLASSE.CONSEIL_CLASSE_ID = REMEDIATION.CONSEIL_CLASSE_ID"));
    // Whole days: a council of the end day counts whatever its time.
    q.SQL().Add(QStringLiteral("AND DATE_CONSEIL >= :dDebut AND DATE_CONSEIL < :dLendemain"));
    q.SQL().Add(QStringLiteral("AND CONSEIL_CLASSE.ANNEE_SCOLAIRE = :iAnnee"));
    q.SQL().Add(QStringLiteral("ORDER BY DATE_CONSEIL, CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.REMEDIATION_ID"));
    // The times of both parameters are dropped. From the 1st to the 31st, the bounds are midnight
    // of the 1st, included, and midnight after the 31st, excluded: a council on the 31st at 18:30
    // counts. An end day before the start day gives no rows.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime::FromDate(debut.ToDate()));
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(TDateTime::FromDate(fin.ToDate().addDays(1)));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    lignes.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) {
        TLigneRecap l;
        // Fields are read by position, so this order must follow the SELECT list above.
        l.EleveId = q.Fields(0).AsInteger();
        l.ConseilId = q.Fields(1).AsInteger();
        l.RemediationId = q.Fields(2).AsInteger();
        l.TypeId = q.Fields(3).AsInteger();
        l.ProfesseurId = q.Fields(4).AsInteger();
        l.MatiereId = q.Fields(5).AsInteger();
        l.Texte = q.Fields(6).AsString();
        lignes << l;
    }
    return lignes;
}

QList<TNoeudRecap> ConstruitRecapitulatif(TEcole &ecole, TDateTime debut, TDateTime fin,
                                          const TProgressionRecap &progression)
{
    QList<TNoeudRecap> arbre;
    TRemediationsTypes *types = ecole.GetRemediationsTypes();
    QHash<int, int> indexType;
    for (int i = 0; types && i < types->Count(); ++i) {
        const TRemediationType *t = types->GetItem(i);
        TNoeudRecap n;
        n.Nature = TNoeudRecap::Genre::Type;
        n.Texte = t->LIBELLE;
        n.TypeId = t->Id;
        n.Cochable = true;
        // Every type gets a node, even without remediation, so a position in `arbre` is also the
        // position in `types`. The loop below relies on this to reach both with one index.
        indexType.insert(t->Id, int(arbre.size()));
        arbre << n;
    }
    const QList<TLigneRecap> lignes = ListBetween(ecole.AnneeScolaire, debut, fin);
    // The teacher's or pupil's node under its type: (type index, id) -> child index.
    QHash<QPair<int, int>, qsizetype> enfants;
    struct TNomEleveRecap
    {
        bool Trouve = false;
        QString Nom, Classe;
    };
    QHash<int, TNomEleveRecap> eleves;
    TProfesseurs *professeurs = ecole.GetProfesseurs();
    TMatieres *matieres = ecole.GetMatieres();
    const int total = int(lignes.size());
    int position = 0;
    for (const TLigneRecap &l : lignes) {
        ++position;
        // A pupil has several remediations: his name and class are read once.
        auto connu = eleves.constFind(l.EleveId);
        if (connu == eleves.cend()) {
            const TEleve *eleve = ecole.GetEleveById(l.EleveId);
            // A pupil who is not found is stored as well, with Trouve false, so that his other
            // rows do not repeat the search.
            connu = eleves.insert(
                l.EleveId, eleve ? TNomEleveRecap{true, eleve->GetNomPrenom(),
                                                  eleve->Classe ? eleve->Classe->GetLibelle() : QString()}
                                 : TNomEleveRecap{});
        }
        // Called before any row is skipped, so the position always reaches the total; the name is
        // empty for a pupil who is not found.
        if (progression)
            progression(position, total, connu->Nom);
        if (!connu->Trouve)
            continue;
        const auto it = indexType.constFind(l.TypeId);
        if (it == indexType.cend())
            continue;
        // The reference stays valid because `arbre` itself does not grow during this loop, only
        // the child lists do.
        TNoeudRecap &noeudType = arbre[*it];
        const TRemediationType *type = types->GetItem(*it);
        TNoeudRecap remediation;
        remediation.Nature = TNoeudRecap::Genre::Remediation;
        remediation.Texte = connu->Nom;
        remediation.NomEleve = connu->Nom;
        remediation.Classe = connu->Classe;
        remediation.Remarques = l.Texte;
        remediation.TypeId = l.TypeId;
        remediation.EleveId = l.EleveId;
        remediation.ProfesseurId = l.ProfesseurId;
        remediation.Remediation = l;
        switch (type->TYPE_CHAMPS) {
        case 0:
        case 1:
            noeudType.Enfants << std::move(remediation);
            break;
        // One node per teacher, made at his first remediation. A row without a known teacher is
        // left out of the summary.
        case 3: {
            TProfesseur *p =
                l.ProfesseurId > 0 && professeurs ? professeurs->FindById(l.ProfesseurId) : nullptr;
            if (!p)
                break;
            const QPair<int, int> cle(*it, p->Id);
            auto trouve = enfants.constFind(cle);
            if (trouve == enfants.cend()) {
                TNoeudRecap n;
                n.Nature = TNoeudRecap::Genre::Professeur;
                n.Texte = p->GetDisplayName();
                n.TypeId = l.TypeId;
                n.ProfesseurId = p->Id;
                n.Cochable = true;
                // The size is taken before the append, so it is the index the new node will have.
                trouve = enfants.insert(cle, noeudType.Enfants.size());
                noeudType.Enfants << std::move(n);
            }
            noeudType.Enfants[*trouve].Enfants << std::move(remediation);
            break;
        }
        // One node per pupil, with his subjects under it: two remediations, in mathematics and in
        // French, give one pupil node with two children. A row without a known subject is left
        // out.
        case 2: {
            TMatiere *m = l.MatiereId > 0 && matieres ? matieres->FindById(l.MatiereId) : nullptr;
            if (!m)
                break;
            const QPair<int, int> cle(*it, l.EleveId);
            auto trouve = enfants.constFind(cle);
            if (trouve == enfants.cend()) {
                TNoeudRecap n;
                n.Nature = TNoeudRecap::Genre::EleveMatieres;
                // The pupil's name and class must be copied before the lines below replace them in
                // the remediation.
                n.Texte = remediation.Texte;
                n.NomEleve = remediation.Texte;
                n.Classe = remediation.Classe;
                n.TypeId = l.TypeId;
                n.EleveId = l.EleveId;
                n.Cochable = true;
                trouve = enfants.insert(cle, noeudType.Enfants.size());
                noeudType.Enfants << std::move(n);
            }
            // The subject becomes the caption and the sort text of the child; the pupil's name
            // remains in NomEleve.
            remediation.Texte = m->LIBELLE_OFFICIEL;
            remediation.Classe.clear();
            noeudType.Enfants[*trouve].Enfants << std::move(remediation);
            break;
        }
        default:
            break;
        }
    }
    // Only after the loop, as removing a type shifts the positions kept in `indexType` and
    // `enfants`. The sort waits for the same reason.
    arbre.erase(
        std::remove_if(arbre.begin(), arbre.end(), [](const TNoeudRecap &n) { return n.Enfants.isEmpty(); }),
        arbre.end());
    // One cache for the whole tree, since the same names and classes recur under several types.
    TClesTriRecap cles;
    TrieNoeudsRecap(arbre, cles);
    return arbre;
}

void CocheNoeud(TNoeudRecap &noeud, bool coche)
{
    if (!noeud.Cochable)
        return;
    noeud.Coche = coche;
    // The state goes down but not up: a section can be unticked under a ticked type, or ticked
    // under an unticked one, and DonneesImpressionRecap handles both cases.
    if (noeud.Nature != TNoeudRecap::Genre::Type)
        return;
    for (TNoeudRecap &e : noeud.Enfants)
        if (e.Cochable)
            e.Coche = coche;
}

void CocheTout(QList<TNoeudRecap> &arbre, bool coche)
{
    // Unlike CocheNoeud, this reaches every box at any depth.
    for (TNoeudRecap &n : arbre)
        CocheToutRecap(n, coche);
}

bool AuMoinsUnCoche(const QList<TNoeudRecap> &arbre)
{
    return std::any_of(arbre.cbegin(), arbre.cend(), UnCocheRecap);
}

QList<TNoeudDocument> DonneesImpressionRecap(const QList<TNoeudRecap> &arbre)
{
    QList<TNoeudDocument> racines;
    for (const TNoeudRecap &type : arbre) {
        QList<TNoeudDocument> separes;
        if (type.Coche) {
            TNoeudDocument racine(type.Texte);
            racine.Pose(QStringLiteral("REMEDIATION"), type.Texte);
            TNoeudDocument listeEleves(QStringLiteral("Liste élève"));
            // ConstruitRecapitulatif gives a type either remediations directly or sections, not
            // both, so the pupil list and the sections do not compete, and every section of a type
            // yields the same mode.
            bool garderListe = true;
            QString mode = QStringLiteral("0");
            QList<TNoeudDocument> sections;
            for (const TNoeudRecap &enfant : type.Enfants) {
                if (enfant.Nature == TNoeudRecap::Genre::Remediation) {
                    listeEleves.Enfants << NoeudEleveRecap(enfant);
                } else if (enfant.Coche) {
                    // Unticked sections are passed over: with teacher A ticked and teacher B not,
                    // the type prints one tree holding A alone.
                    sections << SectionRecap(enfant);
                    mode = ModeEleveRecap(enfant);
                    garderListe = false;
                }
            }
            racine.Pose(QStringLiteral("ModeEleve"), mode);
            if (garderListe && !listeEleves.Enfants.isEmpty())
                racine.Enfants << listeEleves;
            racine.Enfants << sections;
            // A type whose teachers or pupils were all unticked prints nothing.
            if (!racine.Enfants.isEmpty())
                racines << racine;
        } else {
            // A section ticked alone under its unticked type prints on its own;
            // an unticked one is never printed.
            for (const TNoeudRecap &enfant : type.Enfants) {
                // Pupils listed directly under a type have no box of their own, so they print only
                // when the type is ticked.
                if (enfant.Nature == TNoeudRecap::Genre::Remediation || !enfant.Coche)
                    continue;
                // Each ticked section gets its own root with the type's caption: two teachers
                // ticked under an unticked type give two trees, where a ticked type would give one
                // tree with two sections.
                TNoeudDocument racine(type.Texte);
                racine.Pose(QStringLiteral("REMEDIATION"), type.Texte);
                racine.Pose(QStringLiteral("ModeEleve"), ModeEleveRecap(enfant));
                racine.Enfants << SectionRecap(enfant);
                separes << racine;
            }
        }
        // Empty for a ticked type, whose root was added above; the trees thus follow the order of
        // the types.
        racines << separes;
    }
    return racines;
}
