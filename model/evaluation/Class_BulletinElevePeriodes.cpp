/*
 * Loads, edits and saves the periods of a pupil's report card and the subject lines of each
 * period. The period rows are read first; one query then reads the lines of the whole card, or of
 * a lot of cards, and its rows are dealt out to the per-period lists. Those lists share that query
 * and note the positions of their own rows, which become the baseline of their first save. Saving
 * writes the periods before their lines, inside one transaction. How remarks and comments are
 * spread over columns depends on the school year and the card's model, and reading and writing
 * follow the same choice.
 */
#include "model/evaluation/Class_BulletinElevePeriodes.h"

#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <utility>

namespace {
// The column names are ASCII literals, so the Latin-1 conversion gives them back exactly.
QString LigneCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Characters held by one of the columns REMARQUE1 to REMARQUE4.
constexpr int kTailleRemarque = 250;
// Four columns of 250 give 1000 characters. WriteItem cuts the text into the same four pieces, so
// both must change together.
constexpr int kRemarquesDepuis2020 = 4 * kTailleRemarque;
// Limit of the single REMARQUES column and of one column of the titulaire's comment.
constexpr int kTailleColonne = 255;
constexpr int kColonnesCommentaire = 3;

// The UTF-16 position after `caracteres` characters from `debut`.
qsizetype LignePositionApres(const QString &texte, qsizetype debut, int caracteres)
{
    // A surrogate pair counts as one character but moves two units, so a cut can't fall inside it.
    // For a letter, an emoji and a letter (size 4), two characters from 0 give position 3. A lone
    // surrogate counts as one, and the result stops at the end of the text.
    qsizetype i = debut;
    for (int n = 0; n < caracteres && i < texte.size(); ++n)
        i +=
            texte.at(i).isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate() ? 2 : 1;
    return i;
}

// A grade that reads as a number is rewritten with a precision of 3; other text, such as a letter
// grade, comes back as it stands.
QString LigneFormate(const QString &cote)
{
    double v = 0;
    return EvalNumbers::ReadNumber(cote, &v) ? EvalNumbers::FormatGeneral(v, 3) : cote;
}

// A flag is stored as "1" or as empty text, not as "0"; LitLigne tests for "1", so both directions
// agree.
void LigneEcritDrapeau(TField &field, bool drapeau)
{
    SetFieldText(field, drapeau ? QStringLiteral("1") : QString());
}

// Positions of TBulletinEleveMatieres::Colonnes() in a lines query: a save
// writes every column of every line, found by name it would cost more than
// the UPDATE itself.
enum : int {
    // These values must follow the order of the names in Colonnes(): a column inserted there
    // shifts the ones after it, and WriteItem would then fill the wrong fields.
    kLigneBulletin,
    kLignePeriode,
    kLigneMatiere,
    kLigneCote,
    kLigneComportement,
    kLigneAT,
    kLigneCote2,
    kLigneCote3,
    kLigneRemarques,
    kLigneRemarque1,
    // Steps over REMARQUE1 to REMARQUE4, which WriteItem reaches as kLigneRemarque1 + i: 9 + 4 =
    // 13, the position of AJOURNE counted from 0.
    kLigneAjourne = kLigneRemarque1 + 4,
    kLigneDiffere,
    kLigneReussites,
    kLigneRecommandations,
    kLigneTendance,
    kLigneModif,
};

} // namespace

// The fields of a lines query, found once for all its rows.
struct TColonnesLigne
{
    // Looks each column up by name once. The members refer to fields of the query, so it must
    // outlive this object, and their values follow its current row as Next() moves on.
    explicit TColonnesLigne(TQuery &q)
        : matiere(q.FieldByName(LigneCol("MATIEREID"))), cote(q.FieldByName(LigneCol("COTE"))),
          comportement(q.FieldByName(LigneCol("COTE_COMPORTEMENT"))), at(q.FieldByName(LigneCol("COTE_AT"))),
          cote2(q.FieldByName(LigneCol("COTE_2"))), cote3(q.FieldByName(LigneCol("COTE_3"))),
          remarques(q.FieldByName(LigneCol("REMARQUES"))), remarque{&q.FieldByName(LigneCol("REMARQUE1")),
                                                                    &q.FieldByName(LigneCol("REMARQUE2")),
                                                                    &q.FieldByName(LigneCol("REMARQUE3")),
                                                                    &q.FieldByName(LigneCol("REMARQUE4"))},
          ajourne(q.FieldByName(LigneCol("AJOURNE"))), differe(q.FieldByName(LigneCol("DIFFERE"))),
          reussites(q.FieldByName(LigneCol("REUSSITES"))),
          recommandations(q.FieldByName(LigneCol("RECOMMANDATIONS"))),
          tendance(q.FieldByName(LigneCol("TENDANCE"))), modif(q.FieldByName(LigneCol("DATE_MODIF")))
    {
    }
    const TField &matiere, &cote, &comportement, &at, &cote2, &cote3, &remarques;
    // Pointers because C++ has no arrays of references; the index is the piece number, 0 for
    // REMARQUE1.
    const TField *remarque[4];
    const TField &ajourne, &differe, &reussites, &recommandations, &tendance, &modif;
};

// The fields of a periods query, found once for all its rows.
struct TColonnesPeriode
{
    // Works as TColonnesLigne does, for queries that use SELECT *: there the position of a column
    // depends on the table, so the fields are found by name.
    explicit TColonnesPeriode(TQuery &q)
        : numero(q.FieldByName(LigneCol("PERIODE_NUM"))), total(q.FieldByName(LigneCol("COTETOTALE"))),
          remarquesEducateur(q.FieldByName(LigneCol("REMARQUES_EDUCATEUR"))),
          coteEducateur(q.FieldByName(LigneCol("COTE_EDUCATEUR"))),
          coteEducateur2(q.FieldByName(LigneCol("COTE_EDUCATEUR2"))),
          discipline(q.FieldByName(LigneCol("REMCOMPETDISCIPLINE"))),
          titulaire{&q.FieldByName(LigneCol("COMMENTAIRE_TITULAIRE1")),
                    &q.FieldByName(LigneCol("COMMENTAIRE_TITULAIRE2")),
                    &q.FieldByName(LigneCol("COMMENTAIRE_TITULAIRE3"))},
          transversal(q.FieldByName(LigneCol("REMCOMPETTRANSVERS"))),
          engagement(q.FieldByName(LigneCol("ENGAGEMENT"))), modif(q.FieldByName(LigneCol("DATE_MODIF"))),
          apprentissage(q.FieldByName(LigneCol("COMPORTEMENT_APPRENTISSAGE"))),
          relationnel(q.FieldByName(LigneCol("COMPORTEMENT_RELATIONNEL"))),
          pve(q.FieldByName(LigneCol("COMMENTAIRE_PVE")))
    {
    }
    const TField &numero, &total, &remarquesEducateur, &coteEducateur, &coteEducateur2, &discipline;
    const TField *titulaire[3];
    const TField &transversal, &engagement, &modif, &apprentissage, &relationnel, &pve;
};

// Keeps the first `limite` characters and hands what follows to `coupe`, when given. The cut part
// is empty when the text fits, so a caller can test it to learn whether something was lost.
QString TextesBulletin::Limite(const QString &texte, int limite, QString *coupe)
{
    const qsizetype fin = LignePositionApres(texte, 0, limite);
    if (coupe)
        *coupe = texte.mid(fin);
    return fin >= texte.size() ? texte : texte.left(fin);
}

// Returns exactly `pieces` entries, the last ones empty when the text is short, so callers may
// index them without checking the size. Text beyond taille * pieces is dropped. With 600
// characters, a size of 250 and 4 pieces, the entries hold 250, 250, 100 and 0 characters; joined
// in order they give the text back.
QStringList TextesBulletin::Decoupe(const QString &texte, int taille, int pieces)
{
    QStringList out;
    qsizetype debut = 0;
    for (int i = 0; i < pieces; ++i) {
        const qsizetype fin = LignePositionApres(texte, debut, taille);
        out << texte.mid(debut, fin - debut);
        debut = fin;
    }
    return out;
}

// --- subject line ------------------------------------------------------------

TBulletinEleve *TBulletinEleveMatiere::GetBulletin() const
{
    // Null while the line isn't attached to a period, or when its period has no card.
    return Periode ? Periode->Bulletin : nullptr;
}

// From school year 2020 the remarks take four columns, 1000 characters in all; before that, or
// without a card, the limit is 255. A line must therefore be attached to its period before its
// remarks are set, or a long text is cut at the lower limit.
int TBulletinEleveMatiere::GetLimiteRemarques() const
{
    const TBulletinEleve *b = GetBulletin();
    return b && b->AnneeScolaire >= 2020 ? kRemarquesDepuis2020 : kTailleColonne;
}

QString TBulletinEleveMatiere::SetRemarques(const QString &remarques)
{
    // Receives the part beyond the limit, returned so that the caller can tell what wasn't kept.
    QString coupe;
    m_remarques = TextesBulletin::Limite(remarques, GetLimiteRemarques(), &coupe);
    return coupe;
}

// Replaces a general subject of the class by the sub-subject this pupil follows, looked up with a
// code from the pupil's record. Religion uses the religion code, a language one of three language
// codes, and type 3 the pupil's sex, the last when `sexe` is true. Without a match the line's own
// class subject is returned.
TMatiereClasse *TBulletinEleveMatiere::MatiereClassePourEleve(bool sexe) const
{
    TMatiereClasse *mc = MatiereClasse;
    const TBulletinEleve *b = GetBulletin();
    // With a link missing nothing can be looked up, so the line's class subject comes back
    // unchanged; it may itself be null.
    if (!mc || !mc->Matiere || !b || !b->Eleve || !b->MatieresClasse)
        return mc;
    const TMatiere *s = mc->Matiere;
    TEleve *e = b->Eleve;
    TMatiereClasse *sous = nullptr;
    if (s->TYPE_MATIERE == kMatiereReligion) {
        sous = b->MatieresClasse->FindSousMatiereParLien(s->TYPE_MATIERE, s->TYPE_SOUSMATIERE,
                                                         e->GetEtude().CODE_RELIGION);
    } else if (s->TYPE_MATIERE == kMatiereLangue && s->TYPE_SOUSMATIERE >= 1 && s->TYPE_SOUSMATIERE <= 3) {
        // The condition above limits the sub-type to 1..3, which keeps the index within the array:
        // sub-type 2 reads codes[1], the pupil's CODE_LANGUE_2.
        const tEtudeEleve etude = e->GetEtude();
        const QString codes[] = {etude.CODE_LANGUE, etude.CODE_LANGUE_2, etude.CODE_LANGUE_3};
        sous = b->MatieresClasse->FindSousMatiereParLien(s->TYPE_MATIERE, s->TYPE_SOUSMATIERE,
                                                         codes[s->TYPE_SOUSMATIERE - 1]);
    } else if (sexe && s->TYPE_MATIERE == 3) {
        // Callers choose this split: the list of teachers asks for it, while the label and the
        // competences don't.
        sous = b->MatieresClasse->FindSousMatiereParLien(s->TYPE_MATIERE, s->TYPE_SOUSMATIERE,
                                                         e->GetInfo().SEXE_TYPE);
    }
    return sous ? sous : mc;
}

QString TBulletinEleveMatiere::GetLibelleMatiere() const
{
    // Passing false keeps the label of a type 3 subject the same whatever the pupil's sex.
    const TMatiereClasse *c = MatiereClassePourEleve(false);
    if (!c || !c->Matiere)
        return QString();
    const TBulletinEleve *b = GetBulletin();
    const TModeleBulletin *modele = b ? b->GetModeleBulletin() : nullptr;
    // Models whose TYPE_TOTAL is 14 use the short label; a subject without one goes on to the
    // official label below.
    if (modele && modele->TYPE_TOTAL == 14 && !c->Matiere->LIBELLE_COURT.isEmpty())
        return c->Matiere->LIBELLE_COURT;
    // The sub-subject found for the pupil need not carry the language type itself; having a
    // language as its parent is enough.
    const bool langue =
        c->Matiere->TYPE_MATIERE == kMatiereLangue ||
        (c->Parent && c->Parent->Matiere && c->Parent->Matiere->TYPE_MATIERE == kMatiereLangue);
    // The parent's label comes first: a parent "Langue moderne I" with the subject "Anglais" gives
    // "Langue moderne I: Anglais".
    if (langue && c->Parent && c->Parent->Matiere)
        return c->Parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(": ") + c->Matiere->LIBELLE_OFFICIEL;
    return c->Matiere->LIBELLE_OFFICIEL;
}

// Empties the list, fills it with the teachers of this subject for this pupil and returns their
// number. Sources are tried in order: the pupil's group when groups are in use, else the class
// subject's own teacher, else the teachers attached to the pupil.
int TBulletinEleveMatiere::ListeProfesseurs(QList<TProfesseur *> &liste) const
{
    liste.clear();
    TMatiereClasse *c = MatiereClassePourEleve(true);
    const TBulletinEleve *b = GetBulletin();
    TEleve *e = b ? b->Eleve : nullptr;
    if (!c || !e)
        return 0;
    // When groups are in use the answer comes from the pupil's group alone: a pupil without a
    // group, or a group without a teacher, gives an empty list and not the teacher of the class
    // subject.
    if (GlobalParams.BUL_GROUPE) {
        if (!e->Ecole)
            return 0;
        TGroupeClasses *groupes =
            e->Ecole->GetGroupeClasses(e->CLASSE_CODE, e->Classe ? e->Classe->CodeImplantation : QString());
        const TGroupeClasse *g = groupes ? groupes->FindByEleveMatiere(e, c) : nullptr;
        if (g && g->Professeur)
            liste << g->Professeur;
        return static_cast<int>(liste.size());
    }
    // A teacher set on the class subject itself goes before the assignments made per pupil.
    if (c->Professeur) {
        liste << c->Professeur;
        return 1;
    }
    QList<TProfesseur *> conjoints;
    TProfesseur *p = c->GetProfesseurEleve(e->ELEVE_ID, conjoints);
    // With this flag the joint teachers are listed, without nulls or duplicates, and the single
    // teacher returned by the call is left aside; without it that teacher alone is taken.
    if (c->FLG_GROUPE_ENSEIGNANT) {
        for (TProfesseur *t : conjoints)
            if (t && !liste.contains(t))
                liste << t;
    } else if (p) {
        liste << p;
    }
    return static_cast<int>(liste.size());
}

// The first teacher stands for the whole list when several share the subject; null when there is
// none.
TProfesseur *TBulletinEleveMatiere::GetProfesseur() const
{
    QList<TProfesseur *> liste;
    return ListeProfesseurs(liste) > 0 ? liste.constFirst() : nullptr;
}

void TBulletinEleveMatiere::GetProfesseurs(QString &texte) const
{
    const TProfesseur *p = GetProfesseur();
    texte = p ? p->GetDisplayName() : QString();
}

// Competences hang on the class subject. For religion they must be those of the course the pupil
// follows: when no separate course is found the result is null, so that the general subject's
// competences aren't shown in its place.
TMatiereClasseCompetences *TBulletinEleveMatiere::GetCompetencesMatiere() const
{
    TMatiereClasse *c = MatiereClasse;
    if (c && c->Matiere && c->Matiere->TYPE_MATIERE == kMatiereReligion) {
        c = MatiereClassePourEleve(false);
        if (c == MatiereClasse)
            return nullptr;
    }
    return c ? c->GetCompetences() : nullptr;
}

// Applies the same religion rule as GetCompetencesMatiere to the PIA competences.
TMatiereClasseCompetencesPIA *TBulletinEleveMatiere::GetCompetencesPIA() const
{
    TMatiereClasse *c = MatiereClasse;
    if (c && c->Matiere && c->Matiere->TYPE_MATIERE == kMatiereReligion) {
        c = MatiereClassePourEleve(false);
        if (c == MatiereClasse)
            return nullptr;
    }
    return c ? c->GetCompetencesPIA() : nullptr;
}

void TBulletinEleveMatiere::GetCoteFormatee(QString &texte) const
{
    texte = LigneFormate(COTE);
}

void TBulletinEleveMatiere::GetCote3Formatee(QString &texte) const
{
    texte = LigneFormate(COTE_3);
}

// Adds up the grades of this subject from the first period in the list up to and including
// `periode`. With COTE 12 and COTE_2 5 in period 1 and COTE 14 in period 2, the total up to period
// 2 is 31. Without a card or a subject the text is that of a zero sum, not an empty one.
void TBulletinEleveMatiere::GetCumul(const TBulletinElevePeriode *periode, QString &texte) const
{
    double somme = 0;
    TBulletinEleve *b = GetBulletin();
    const int matiereId = MatiereClasse && MatiereClasse->Matiere ? MatiereClasse->Matiere->Id : -1;
    if (b && matiereId != -1) {
        TBulletinElevePeriodes *periodes = b->GetPeriodes();
        for (int i = 0; i < periodes->Count(); ++i) {
            TBulletinElevePeriode *p = periodes->GetItem(i);
            // Lines are matched by subject and not by class subject; GetMatieres() may read a
            // period's lines here if they were left for later.
            if (const TBulletinEleveMatiere *l = p->GetMatieres()->GetByMatiere(matiereId)) {
                double v = 0;
                // A grade that ReadCounted refuses adds nothing to the sum.
                if (EvalNumbers::ReadCounted(l->COTE, &v))
                    somme += v;
                // The second grade counts in period 1 and in no other.
                if (p->PERIODE_NUM == 1 && EvalNumbers::ReadCounted(l->COTE_2, &v))
                    somme += v;
            }
            // Tested after the addition, so the requested period is included. A null period, or
            // one from another card, doesn't stop the loop and the whole list is summed.
            if (p == periode)
                break;
        }
    }
    texte = EvalNumbers::FormatGeneral(somme, 3);
}

// --- subject lines -----------------------------------------------------------

// Nothing is read here: the query opens at the first save, comparing with the
// rows read with the card.
TBulletinEleveMatieres::TBulletinEleveMatieres(TBulletinElevePeriode *periode,
                                               std::shared_ptr<const TQuery> lues)
    : Periode(periode), m_lues(std::move(lues))
{
}

// One text shared by the query that saves the lines and by the two that read them with the cards.
// The rows read can thus serve as the saving query's starting rows, and the kLigne positions hold
// for it.
const QString &TBulletinEleveMatieres::Colonnes()
{
    static const QString colonnes = QStringLiteral(
        "BULLETINID, PERIODE_NUM, MATIEREID, COTE, COTE_COMPORTEMENT, COTE_AT, COTE_2, COTE_3, REMARQUES, "
        "REMARQUE1, REMARQUE2, REMARQUE3, REMARQUE4, AJOURNE, DIFFERE, REUSSITES, RECOMMANDATIONS, TENDANCE, "
        "DATE_MODIF");
    return colonnes;
}

void TBulletinEleveMatieres::SetSQL()
{
    const TBulletinEleve *b = Periode->Bulletin;
    // Remembers the card the query was built for. Save() compares it with the card's current Id
    // and rebuilds the query when a new card has received its identifier.
    m_lectureBulletin = b ? b->Id : -1;
    SelectSQL = QStringLiteral("SELECT ") + Colonnes() +
                QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = :iBulletin AND PERIODE_NUM = "
                               ":iPeriode");
    KeyField = QStringLiteral("MATIEREID");
    Query->SQL().SetText(SelectSQL);
    Query->SetUpdateTable(QStringLiteral("BULLETIN_ELEVE_MATIERE"));
    // A line's conflicts are per column: the UPDATE compares the key and the
    // columns it writes with the values read, so that another workstation's
    // change of the same column refuses the save and one of another column
    // is kept.
    Query->SetUpdateMode(TUpdateMode::upWhereChanged);
    // Each line written gets a new date. If the date were compared, another workstation's save of
    // a different column would refuse this one, which the per-column comparison is meant to allow.
    Query->SetFieldCompared(QStringLiteral("DATE_MODIF"), false);
    Query->ParamByName(QStringLiteral("iBulletin")).SetAsInteger(m_lectureBulletin);
    Query->ParamByName(QStringLiteral("iPeriode")).SetAsInteger(Periode->PERIODE_NUM);
}

// Looks the columns up again at each call, so it suits a single row; loops build TColonnesLigne
// once and use the overload below.
bool TBulletinEleveMatieres::LitLigne(TQuery &q, TBulletinEleveMatiere *ligne, const TBulletinEleve *bulletin)
{
    return LitLigne(TColonnesLigne(q), ligne, bulletin);
}

// Fills the line from the current row. False means the row's class subject isn't among those of
// the card; the line then holds little more than its identifier, and the callers here delete it.
bool TBulletinEleveMatieres::LitLigne(const TColonnesLigne &c, TBulletinEleveMatiere *ligne,
                                      const TBulletinEleve *bulletin)
{
    // MATIEREID holds the Id of a class subject, not that of the subject itself; it also serves as
    // the line's Id, by which GetByMatiereClasseId finds it.
    ligne->MATIEREID = c.matiere.AsInteger();
    ligne->Id = ligne->MATIEREID;
    ligne->MatiereClasse =
        bulletin && bulletin->MatieresClasse ? bulletin->MatieresClasse->FindById(ligne->MATIEREID) : nullptr;
    // Past this test `bulletin` can't be null, since a class subject can be found only through it.
    if (!ligne->MatiereClasse)
        return false;
    ligne->COTE = c.cote.AsString().trimmed();
    ligne->COTE_COMPORTEMENT = c.comportement.AsString().trimmed();
    ligne->COTE_AT = c.at.AsString().trimmed();
    ligne->COTE_2 = c.cote2.AsString().trimmed();
    ligne->COTE_3 = c.cote3.AsString().trimmed();
    // Mirrors WriteItem: from 2020 the four pieces are joined without a separator, earlier the
    // single column holds the whole text.
    if (bulletin->AnneeScolaire >= 2020)
        ligne->m_remarques = c.remarque[0]->AsString() + c.remarque[1]->AsString() +
                             c.remarque[2]->AsString() + c.remarque[3]->AsString();
    else
        ligne->m_remarques = c.remarques.AsString();
    // Anything but "1" reads as false, NULL and empty text included.
    ligne->AJOURNE = c.ajourne.AsString() == QLatin1String("1");
    ligne->DIFFERE = c.differe.AsString() == QLatin1String("1");
    ligne->REUSSITES = c.reussites.AsString();
    ligne->RECOMMANDATIONS = c.recommandations.AsString();
    ligne->TENDANCE = c.tendance.AsString();
    ligne->DATE_MODIF = c.modif.AsDateTime();
    return true;
}

void TBulletinEleveMatieres::LoadItems()
{
    TQuery &q = *Query;
    // Leaves before the columns are looked up when there is no row to read.
    if (q.Eof())
        return;
    const TColonnesLigne colonnes(q);
    while (!q.Eof()) {
        auto *ligne = new TBulletinEleveMatiere;
        ligne->Periode = Periode;
        // The list takes the lines it keeps; a row whose class subject is unknown to the card gets
        // no item, so its object is freed at once.
        if (LitLigne(colonnes, ligne, Periode->Bulletin))
            Items.append(ligne);
        else
            delete ligne;
        q.Next();
    }
    Ordonne();
}

namespace {
// Puts the lines in the order of the class's subjects by moving each match to the next free place.
// With subjects A, B, C and lines C, X, A the result is A, C, X: lines without a match end up
// last, in their former order. It is a template because the list's Items and a caller's typed list
// have different element types.
template <class Ligne> void OrdonneLignes(QList<Ligne *> &items, const TMatieresClasse *matieres)
{
    if (!matieres)
        return;
    // Places before `libre` are settled; the search starts there, so a line already placed isn't
    // moved again.
    qsizetype libre = 0;
    for (int i = 0; i < matieres->Count() && libre < items.size(); ++i) {
        const TMatiere *matiere = matieres->GetItem(i)->Matiere;
        for (qsizetype j = libre; j < items.size(); ++j) {
            const TMatiereClasse *mc = static_cast<const TBulletinEleveMatiere *>(items[j])->MatiereClasse;
            // Subjects are compared by pointer, so both sides must refer to the same subject
            // objects.
            if (mc && mc->Matiere == matiere) {
                items.move(j, libre++);
                break;
            }
        }
    }
}
} // namespace

void TBulletinEleveMatieres::Ordonne()
{
    const TBulletinEleve *b = Periode->Bulletin;
    if (b)
        OrdonneLignes(Items, b->MatieresClasse);
}

// Gives a list built by a caller the same order as the lines of a card.
void TBulletinEleveMatieres::Ordonne(QList<TBulletinEleveMatiere *> &lignes, const TMatieresClasse *matieres)
{
    OrdonneLignes(lignes, matieres);
}

namespace {
// The grades a teacher types in a period: the line's own columns that the
// lock of its period guards. The tendency and the modules (the first
// period's line, whatever the lock), the carried total, the adjournment and
// the DASPA texts are written outside the period and stay free.
struct TCotesPeriode
{
    // CotesDeLigne and CotesStockees fill these members by position, so a change of their order
    // must be made in both.
    QString cote, comportement, at, cote3, remarques;
    bool operator==(const TCotesPeriode &) const = default;
    // Qt treats a null and an empty QString as equal, so a line whose texts were never set counts
    // as empty too.
    bool Vide() const { return *this == TCotesPeriode{}; }
};

// Trims the texts as CotesStockees does, so that outer blanks don't pass for a changed grade.
// COTE_2 is left out, as the lock doesn't cover it.
TCotesPeriode CotesDeLigne(const TBulletinEleveMatiere &l)
{
    return {l.COTE.trimmed(), l.COTE_COMPORTEMENT.trimmed(), l.COTE_AT.trimmed(), l.COTE_3.trimmed(),
            l.GetRemarques().trimmed()};
}

// The period's grades as stored now, by class subject.
QHash<int, TCotesPeriode> CotesStockees(TDatabase *db, const TBulletinEleve &bulletin, int periodeNum)
{
    QHash<int, TCotesPeriode> cotes;
    TQuery q(db);
    // This query serves for comparison alone and writes nothing.
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT MATIEREID, COTE, COTE_COMPORTEMENT, COTE_AT, COTE_3, REMARQUES, REMARQUE1, "
                       "REMARQUE2, REMARQUE3, REMARQUE4 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = "
                       ":iBulletin AND PERIODE_NUM = :iPeriode"));
    q.ParamByName(QStringLiteral("iBulletin")).SetAsInteger(bulletin.Id);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periodeNum);
    for (q.Open(); !q.Eof(); q.Next()) {
        // Fields are read by position in the SELECT above: 5 is REMARQUES and 6 to 9 are its four
        // pieces, chosen by school year as in LitLigne.
        const QString remarques = bulletin.AnneeScolaire >= 2020
                                      ? q.Fields(6).AsString() + q.Fields(7).AsString() +
                                            q.Fields(8).AsString() + q.Fields(9).AsString()
                                      : q.Fields(5).AsString();
        cotes.insert(q.Fields(0).AsInteger(),
                     {q.Fields(1).AsString().trimmed(), q.Fields(2).AsString().trimmed(),
                      q.Fields(3).AsString().trimmed(), q.Fields(4).AsString().trimmed(),
                      remarques.trimmed()});
    }
    return cotes;
}

// A teacher's session writes no grade of a period closed for teachers, as
// stored now rather than as the window read it. A line that writes the
// grades already stored (a new card's empty lines, the subjects brought up
// to date, another column changed) is no grade of the period.
void ExigeCotesPeriodeOuverte(const TBulletinEleveMatieres &lignes)
{
    // When the lock doesn't apply to this session no period needs checking.
    if (!VerrouPeriodesApplique())
        return;
    const TBulletinElevePeriode *periode = lignes.Periode;
    const TBulletinEleve *b = periode->Bulletin;
    // The lock is looked up by the card's model; without one there is nothing to look up and the
    // save goes on.
    const TModeleBulletin *modele = b ? b->GetModeleBulletin() : nullptr;
    if (!modele)
        return;
    QList<std::pair<int, TCotesPeriode>> ecrites;
    for (const TBaseObject *item : lignes.Items) {
        const auto *l = static_cast<const TBulletinEleveMatiere *>(item);
        const TCotesPeriode cotes = CotesDeLigne(*l);
        // A modified line is kept even when its grades are empty, because erasing a stored grade
        // is a change too. A new line without grades can be left out.
        if (l->State == osModified || (l->State == osNew && !cotes.Vide()))
            ecrites.append({l->MATIEREID, cotes});
    }
    // Deleting a line amounts to writing empty grades: it is refused if the stored row holds some
    // and passes if it holds none.
    for (const TBaseObject *item : lignes.Deleted)
        ecrites.append({static_cast<const TBulletinEleveMatiere *>(item)->MATIEREID, TCotesPeriode{}});
    // Stops before the period's state is asked for when no line could change a grade.
    if (ecrites.isEmpty())
        return;
    TDatabase *db = lignes.Query->Database();
    if (EstPeriodeOuverte(modele->Id, periode->PERIODE_NUM, db))
        return;
    // A card without an identifier has no stored rows, so its grades are compared with empty ones.
    const QHash<int, TCotesPeriode> stockees =
        b->Id != -1 ? CotesStockees(db, *b, periode->PERIODE_NUM) : QHash<int, TCotesPeriode>{};
    // A subject without a stored row yields empty grades from value(). With "14" stored, a line
    // that still says "14" but has a new tendency passes, while "15" raises the exception.
    for (const auto &[matiere, cotes] : std::as_const(ecrites))
        if (stockees.value(matiere) != cotes)
            throw EPeriodeVerrouillee(kMessagePeriodeFermee);
}
} // namespace

void TBulletinEleveMatieres::WriteItem(int index)
{
    TBulletinEleveMatiere *l = GetItem(index);
    TQuery &q = *Query;
    const TBulletinEleve *b = Periode->Bulletin;
    // The key is taken again from the class subject, so the row follows its current Id even if
    // MATIEREID was set earlier.
    if (l->MatiereClasse)
        l->MATIEREID = l->MatiereClasse->Id;
    q.Fields(kLigneBulletin).SetAsInteger(b->Id);
    q.Fields(kLignePeriode).SetAsInteger(Periode->PERIODE_NUM);
    q.Fields(kLigneMatiere).SetAsInteger(l->MATIEREID);
    SetFieldText(q.Fields(kLigneCote), l->COTE);
    SetFieldText(q.Fields(kLigneComportement), l->COTE_COMPORTEMENT);
    if (b->AnneeScolaire >= 2020) {
        // Four pieces come back whatever the length, and the empty ones are written as well: when
        // 600 characters shrink to 100, the old text in REMARQUE2 and REMARQUE3 is cleared.
        const QStringList parts = TextesBulletin::Decoupe(l->m_remarques, kTailleRemarque, 4);
        for (int i = 0; i < 4; ++i)
            SetFieldText(q.Fields(kLigneRemarque1 + i), parts.at(i));
    } else {
        SetFieldText(q.Fields(kLigneRemarques), l->m_remarques);
    }
    // Adjourned and deferred exclude each other; adjourned wins.
    if (l->AJOURNE)
        l->DIFFERE = false;
    LigneEcritDrapeau(q.Fields(kLigneAjourne), l->AJOURNE);
    LigneEcritDrapeau(q.Fields(kLigneDiffere), l->DIFFERE);
    SetFieldText(q.Fields(kLigneAT), l->COTE_AT);
    SetFieldText(q.Fields(kLigneCote2), l->COTE_2);
    SetFieldText(q.Fields(kLigneTendance), l->TENDANCE);
    SetFieldText(q.Fields(kLigneCote3), l->COTE_3);
    SetFieldText(q.Fields(kLigneReussites), l->REUSSITES);
    SetFieldText(q.Fields(kLigneRecommandations), l->RECOMMANDATIONS);
    // The date comes from the card's save, not from the clock at this row; Save() copies the same
    // date into the objects afterwards.
    q.Fields(kLigneModif).SetAsDateTime(Periode->Bulletin->DateSauvegarde());
    // Notes the lines really written, so that Save() dates those and leaves the others with their
    // old date.
    m_ecrites << l->MATIEREID;
}

// Writes the changed lines inside a transaction: the lock is checked first, then the query is
// opened if needed, and the rows are written last. It returns true whenever it returns, so a
// caller can't learn of a refusal from the result.
bool TBulletinEleveMatieres::Save()
{
    if (!IsModified())
        return true;
    TBulletinEleve *b = Periode->Bulletin;
    WithDistributorErrors([&] {
        TBulletinEleve::TSauvegarde sauvegarde(b);
        TSaveTransaction tx;
        tx.Track(*this);
        // Must come before the write: it compares with the grades stored at this moment, and once
        // the rows were updated there would be no difference left to find.
        ExigeCotesPeriodeOuverte(*this);
        // Rebuilds the query at the first save, or when the card's Id has changed since it was
        // built, as for a new card that has just been given one.
        if (m_lectureBulletin != b->Id || !Query->Active()) {
            SetSQL();
            // The first save writes against the rows as read with the card,
            // what the user has seen, without reading them again.
            const std::shared_ptr<const TQuery> lues = std::exchange(m_lues, nullptr);
            // Both are emptied as they are taken, so they serve once; a query opened again later
            // reads the table. The positions pick this period's rows out of a query shared with
            // other periods, and sometimes other cards.
            const QList<int> positions = std::exchange(m_positionsLues, {});
            // Rows kept from reading are used for a saved card; a list that was created empty or
            // loaded by itself has none and opens the query normally.
            if (lues && b->Id != -1)
                Query->OpenFromRows(*lues, positions);
            else
                Query->Open();
        }
        // Forgets the lines of an earlier save, which would otherwise be dated again below.
        m_ecrites.clear();
        TDistributor::Save();
        // The objects get their new date once the rows have been written; if the write throws,
        // this step isn't reached and they keep the old one.
        if (!m_ecrites.isEmpty()) {
            const TDateTime date = b->DateSauvegarde();
            for (int i = 0; i < Count(); ++i)
                if (m_ecrites.contains(GetItem(i)->MATIEREID))
                    GetItem(i)->DATE_MODIF = date;
        }
        // Reached when nothing above has thrown, so a refused grade or a failed write leaves the
        // transaction uncommitted.
        tx.Commit();
    });
    return true;
}

TBulletinEleveMatiere *TBulletinEleveMatieres::Add(TBulletinEleveMatiere *ligne)
{
    // Attaching the line also gives it access to the card, on which the limit of its remarks
    // depends.
    ligne->Periode = Periode;
    if (ligne->MatiereClasse)
        ligne->MATIEREID = ligne->MatiereClasse->Id;
    // Found again by its class subject from its first save on.
    if (ligne->Id == -1)
        ligne->Id = ligne->MATIEREID;
    return static_cast<TBulletinEleveMatiere *>(TDistributor::Add(ligne));
}

// Expects the Id of a class subject; GetByMatiere is the one that takes the Id of a subject.
TBulletinEleveMatiere *TBulletinEleveMatieres::GetByMatiereClasseId(int matiereClasseId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == matiereClasseId)
            return GetItem(i);
    return nullptr;
}

// Goes through the class subject to the subject it teaches. If two lines teach the same subject,
// the first in list order is returned.
TBulletinEleveMatiere *TBulletinEleveMatieres::GetByMatiere(int matiereId) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i)->MatiereClasse;
        if (mc && mc->Matiere && mc->Matiere->Id == matiereId)
            return GetItem(i);
    }
    return nullptr;
}

// Finds the line that covers a subject, even when the class holds it as a sub-subject: the search
// then uses the parent's line, one level up. Null when the class doesn't have the subject or the
// period has no such line.
TBulletinEleveMatiere *TBulletinEleveMatieres::GetByMatiereClasse(const TMatiere *matiere) const
{
    const TBulletinEleve *b = Periode->Bulletin;
    if (!matiere || !b || !b->MatieresClasse)
        return nullptr;
    const TMatiereClasse *mc = b->MatieresClasse->FindByMatiere(matiere);
    if (mc && mc->Parent)
        mc = mc->Parent;
    return mc ? GetByMatiereClasseId(mc->Id) : nullptr;
}

// Differs from GetByMatiereClasse in that the teacher helps choose the class subject, which
// matters when several teachers give the same subject; it climbs to the parent in the same way.
TBulletinEleveMatiere *TBulletinEleveMatieres::GetByProfesseurMatiere(const TProfesseur *professeur,
                                                                      const TMatiere *matiere) const
{
    const TBulletinEleve *b = Periode->Bulletin;
    if (!matiere || !b || !b->MatieresClasse)
        return nullptr;
    const TMatiereClasse *mc = b->MatieresClasse->FindPourProfesseur(professeur, matiere);
    if (mc && mc->Parent)
        mc = mc->Parent;
    return mc ? GetByMatiereClasseId(mc->Id) : nullptr;
}

// Returns the first line of that type; when the type has several sub-types, GetByTypeSousMatiere
// tells them apart.
TBulletinEleveMatiere *TBulletinEleveMatieres::GetByTypeMatiere(int typeMatiere) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i)->MatiereClasse;
        if (mc && mc->Matiere && mc->Matiere->TYPE_MATIERE == typeMatiere)
            return GetItem(i);
    }
    return nullptr;
}

TBulletinEleveMatiere *TBulletinEleveMatieres::GetByTypeSousMatiere(int typeMatiere,
                                                                    int typeSousMatiere) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i)->MatiereClasse;
        if (mc && mc->Matiere && mc->Matiere->TYPE_MATIERE == typeMatiere &&
            mc->Matiere->TYPE_SOUSMATIERE == typeSousMatiere)
            return GetItem(i);
    }
    return nullptr;
}

// Compares pointers, so the class subject must come from the same list as those of the lines; an
// equal Id isn't enough.
bool TBulletinEleveMatieres::ContientMatiereClasse(const TMatiereClasse *matiereClasse) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MatiereClasse == matiereClasse)
            return true;
    return false;
}

// --- period ------------------------------------------------------------------

TBulletinElevePeriode::TBulletinElevePeriode(TBulletinEleve *bulletin) : Bulletin(bulletin) {}
// The unique_ptr to the lines can be destroyed only where the list's type is complete, as it is
// here.
TBulletinElevePeriode::~TBulletinElevePeriode() = default;

// Creates the list at the first call. The table is read if LitCartes left this period's lines for
// later; otherwise the list starts empty, as for a new period. The period keeps ownership.
TBulletinEleveMatieres *TBulletinElevePeriode::GetMatieres()
{
    if (!m_matieres) {
        m_matieres = std::make_unique<TBulletinEleveMatieres>(this);
        // The flag is cleared as it is read, so the lines are loaded once.
        if (std::exchange(m_lignesALire, false))
            m_matieres->Load();
    }
    return m_matieres.get();
}

// Tells where the titulaire's comment is stored: in three columns if the global option is set or
// the model belongs to the set tested here, else in REMCOMPETTRANSVERS. LitPeriode, WriteItem and
// the length limit all ask this method, so they stay in step.
bool TBulletinElevePeriode::CommentaireEnTroisColonnes() const
{
    const TModeleBulletin *modele = Bulletin ? Bulletin->GetModeleBulletin() : nullptr;
    return GlobalParams.COMTITU_EX || (modele && IsBulletinModelSetD(modele->Id));
}

// Three columns of 255 hold 765 characters; the single column holds 255.
int TBulletinElevePeriode::GetLimiteCommentaireTitulaire() const
{
    return CommentaireEnTroisColonnes() ? kColonnesCommentaire * kTailleColonne : kTailleColonne;
}

// Returns the part beyond the limit, empty when the comment fits. The limit depends on the card's
// model, so the period needs its card before this call.
QString TBulletinElevePeriode::SetCommentaireTitulaire(const QString &commentaire)
{
    QString coupe;
    m_commentaireTitulaire = TextesBulletin::Limite(commentaire, GetLimiteCommentaireTitulaire(), &coupe);
    return coupe;
}

// Finds the class's definition of this period by its number; null without a card, without a class
// card or for an unknown number. The getters below then fall back to an empty label, a default
// date or 0.
TClasseBulletinPeriode *TBulletinElevePeriode::GetClassePeriode() const
{
    TClasseBulletin *d = Bulletin ? Bulletin->ClasseBulletin : nullptr;
    return d ? d->GetPeriodes()->FindByNum(PERIODE_NUM) : nullptr;
}

QString TBulletinElevePeriode::GetLibelle() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->LIBELLE : QString();
}

TDateTime TBulletinElevePeriode::GetDateDebut() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->DATE_DEBUT : TDateTime();
}

TDateTime TBulletinElevePeriode::GetDateFin() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->DATE_FIN : TDateTime();
}

// The maximum comes from the class's definition of the period; COTETOTALE, by contrast, is a value
// stored with the pupil's own period.
float TBulletinElevePeriode::GetCoteTotale() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->COTE_TOTAL : 0.0F;
}

float TBulletinElevePeriode::GetCoteComportementMax() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->COTE_COMPOR : 0.0F;
}

int TBulletinElevePeriode::GetTypeCoteComportement() const
{
    const TClasseBulletinPeriode *p = GetClassePeriode();
    return p ? p->TYPE_COTE_COMPORT : 0;
}

// Unlike the getters above, this asks the card's model and not the class's definition of the
// period; 0 without a model.
int TBulletinElevePeriode::GetTypePeriode() const
{
    TModeleBulletin *modele = Bulletin ? Bulletin->GetModeleBulletin() : nullptr;
    return modele ? modele->GetTypePeriode(PERIODE_NUM) : 0;
}

float TBulletinElevePeriode::GetMoitieCoteTotale() const
{
    // Exactly half: a grade of half the maximum passes.
    return GetCoteTotale() / 2.0F;
}

QString TBulletinElevePeriode::GetCoteEducateur() const
{
    // SetCoteEducateur fills one of the two columns and empties the other, so the first that isn't
    // empty is the grade.
    return COTE_EDUCATEUR.isEmpty() ? COTE_EDUCATEUR2 : COTE_EDUCATEUR;
}

void TBulletinElevePeriode::SetCoteEducateur(const QString &cote)
{
    // Numbers and other texts go to different columns, and the column not used is cleared, or
    // GetCoteEducateur could return the previous grade. An empty grade leaves both empty.
    if (EvalNumbers::IsNumber(cote)) {
        COTE_EDUCATEUR = cote;
        COTE_EDUCATEUR2.clear();
    } else {
        COTE_EDUCATEUR2 = cote;
        COTE_EDUCATEUR.clear();
    }
}

QString TBulletinElevePeriode::GetAideCote() const
{
    // A precision of 7 is about what a float holds, so a maximum of 12.5 is shown in full.
    return QStringLiteral("La cote doit être comprise entre 0 et ") +
           EvalNumbers::FormatGeneral(GetCoteTotale(), 7);
}

// --- periods -----------------------------------------------------------------

TBulletinElevePeriodes::TBulletinElevePeriodes(TBulletinEleve *bulletin) : Bulletin(bulletin)
{
    // A card not yet saved has no rows to read: its query is prepared but not opened, and Save()
    // rebuilds it once the card has its Id.
    if (Bulletin->Id != -1)
        Load();
    else
        SetSQL();
}

void TBulletinElevePeriodes::SetSQL()
{
    // Lets Save() notice that the card's Id has changed since the query was built.
    m_lectureBulletin = Bulletin->Id;
    SelectSQL = QStringLiteral(
        "SELECT * FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = :iBulletin ORDER BY PERIODE_NUM");
    KeyField = QStringLiteral("PERIODE_NUM");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iBulletin")).SetAsInteger(Bulletin->Id);
}

// Creates a period from the current row; the caller takes ownership and puts it in a list.
TBulletinElevePeriode *TBulletinElevePeriodes::LitPeriode(const TColonnesPeriode &c, TBulletinEleve *bulletin)
{
    auto *p = new TBulletinElevePeriode(bulletin);
    p->PERIODE_NUM = c.numero.AsInteger();
    p->Id = p->PERIODE_NUM;
    p->COTETOTALE = static_cast<float>(c.total.AsFloat());
    p->REMARQUES_EDUCATEUR = c.remarquesEducateur.AsString();
    p->COTE_EDUCATEUR = c.coteEducateur.AsString();
    p->COTE_EDUCATEUR2 = c.coteEducateur2.AsString();
    p->REMCOMPETDISCIPLINE = c.discipline.AsString();
    // Asks the card's model, so this works because the constructor has already been given the
    // card.
    if (p->CommentaireEnTroisColonnes())
        p->m_commentaireTitulaire =
            c.titulaire[0]->AsString() + c.titulaire[1]->AsString() + c.titulaire[2]->AsString();
    else
        p->m_commentaireTitulaire = c.transversal.AsString();
    p->ENGAGEMENT = c.engagement.AsString();
    p->DATE_MODIF = c.modif.AsDateTime();
    p->COMPORTEMENT_APPRENTISSAGE = c.apprentissage.AsString();
    p->COMPORTEMENT_RELATIONNEL = c.relationnel.AsString();
    p->COMMENTAIRE_PVE = c.pve.AsString();
    return p;
}

// Reads the card's periods, then the lines of all of them with a second query, so the number of
// queries doesn't grow with the number of periods.
void TBulletinElevePeriodes::LoadItems()
{
    TQuery &q = *Query;
    // Finds the period of each line row by its number.
    QHash<int, TBulletinElevePeriode *> parNumero;
    if (q.Eof())
        return;
    const TColonnesPeriode colonnesPeriode(q);
    while (!q.Eof()) {
        TBulletinElevePeriode *p = LitPeriode(colonnesPeriode, Bulletin);
        Items.append(p);
        parNumero.insert(p->PERIODE_NUM, p);
        q.Next();
    }
    if (Items.isEmpty())
        return;

    // Every line of the card at once; live and kept, so that each period's
    // first save writes against the rows as read.
    const auto lues = std::make_shared<TQueryInternal>();
    TQueryInternal &lignes = *lues;
    lignes.SQL().Add(
        QStringLiteral("SELECT ") + TBulletinEleveMatieres::Colonnes() +
        QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = :iBulletin ORDER BY PERIODE_NUM"));
    lignes.ParamByName(QStringLiteral("iBulletin")).SetAsInteger(Bulletin->Id);
    lignes.Open();
    // The lists must exist before the rows are dealt out. A period without lines gets one too, and
    // it shares the query so that its first save also starts from the rows read.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->m_matieres = std::make_unique<TBulletinEleveMatieres>(GetItem(i), lues);
    const TField &numero = lignes.FieldByName(LigneCol("PERIODE_NUM"));
    const TColonnesLigne colonnes(lignes);
    for (; !lignes.Eof(); lignes.Next()) {
        TBulletinElevePeriode *p = parNumero.value(numero.AsInteger());
        // A line whose period has no row on this card belongs to no list and is passed over.
        if (!p)
            continue;
        // RecNo counts from 1 and the positions from 0, so the first row is noted as 0. This comes
        // before the row is accepted or refused, so the baseline also holds rows whose class
        // subject is unknown to the card.
        p->m_matieres->m_positionsLues << lignes.RecNo() - 1;
        auto *ligne = new TBulletinEleveMatiere;
        ligne->Periode = p;
        if (TBulletinEleveMatieres::LitLigne(colonnes, ligne, Bulletin))
            p->m_matieres->Items.append(ligne);
        else
            delete ligne;
    }
    // Sorting waits until the lists are complete, as each pass compares the lines already present.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->m_matieres->Ordonne();
}

// Prepares the query without reading; LitCartes uses it and fills the items itself, which spares
// one query per card.
TBulletinElevePeriodes::TBulletinElevePeriodes(TBulletinEleve *bulletin, TSansLecture) : Bulletin(bulletin)
{
    SetSQL();
}

namespace {
constexpr int kCartesParLecture = 256;

// The list of up to 256 cards: one text whatever the count.
const TListeEntiersSql &PlacesCartes()
{
    // Built at the first call and shared from then on, so the text of the list and the values
    // bound to it come from the same object.
    static const TListeEntiersSql places(QStringLiteral("c"), kCartesParLecture);
    return places;
}

// "BULLETINID IN (...)".
QString CartesLues()
{
    return QStringLiteral("BULLETINID IN (") + PlacesCartes().Places() + QLatin1Char(')');
}

void LieCartes(TQuery &q, const QList<TBulletinEleve *> &lot)
{
    // The last lot may hold fewer cards than there are places, so its real size is passed along
    // with the function that gives each Id.
    PlacesCartes().Lie(q, lot.size(), [&lot](int i) { return lot[i]->Id; });
}
} // namespace

// Reads the periods and lines of many cards in lots of 256, with two queries per lot: 600 cards
// make lots of 256, 256 and 88, so six queries. With `seulePeriode` at 0 or more, the lines of
// that period alone are read; a negative value reads them all. The periods themselves are read in
// both cases. The cards need distinct Ids, since the rows are sorted by them.
void TBulletinElevePeriodes::LitCartes(const QList<TBulletinEleve *> &cartes, int seulePeriode)
{
    for (qsizetype debut = 0; debut < cartes.size(); debut += kCartesParLecture) {
        const QList<TBulletinEleve *> lot = cartes.mid(debut, kCartesParLecture);
        QHash<int, TBulletinElevePeriodes *> parCarte;
        for (TBulletinEleve *b : lot) {
            // Replaces the list the card had: its periods and lines are destroyed along with
            // unsaved changes, and pointers to them must no longer be used.
            b->m_periodes.reset(new TBulletinElevePeriodes(b, TSansLecture{}));
            parCarte.insert(b->Id, b->m_periodes.get());
        }
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT * FROM BULLETIN_ELEVE_PERIODE WHERE ") + CartesLues() +
                    QStringLiteral(" ORDER BY BULLETINID, PERIODE_NUM"));
        LieCartes(q, lot);
        q.Open();
        const TField &carte = q.FieldByName(LigneCol("BULLETINID"));
        const TColonnesPeriode colonnesPeriode(q);
        for (; !q.Eof(); q.Next()) {
            TBulletinElevePeriodes *periodes = parCarte.value(carte.AsInteger());
            if (!periodes)
                continue;
            // The rows arrive sorted by card and number, so each list ends up in the order that
            // loading a single card gives.
            periodes->Items.append(LitPeriode(colonnesPeriode, periodes->Bulletin));
        }
        // Kept by the lists, so that each period's first save writes against
        // the rows as read, without reading them again.
        const auto lues = std::make_shared<TQueryInternal>();
        TQueryInternal &lignes = *lues;
        lignes.SetRequestLive(false);
        lignes.SQL().Add(
            QStringLiteral("SELECT ") + TBulletinEleveMatieres::Colonnes() +
            QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE WHERE ") + CartesLues() +
            (seulePeriode >= 0 ? QStringLiteral(" AND PERIODE_NUM = :iSeulePeriode") : QString()) +
            QStringLiteral(" ORDER BY BULLETINID, PERIODE_NUM"));
        LieCartes(lignes, lot);
        // The parameter exists in the text only when the filter was added, hence the same test as
        // above.
        if (seulePeriode >= 0)
            lignes.ParamByName(QStringLiteral("iSeulePeriode")).SetAsInteger(seulePeriode);
        lignes.Open();
        for (TBulletinElevePeriodes *periodes : std::as_const(parCarte))
            for (int i = 0; i < periodes->Count(); ++i) {
                TBulletinElevePeriode *p = periodes->GetItem(i);
                // A period whose lines weren't asked for gets no list, just a mark: GetMatieres()
                // reads them when first needed. An empty list here would pass for a period without
                // lines.
                if (seulePeriode < 0 || p->PERIODE_NUM == seulePeriode)
                    p->m_matieres = std::make_unique<TBulletinEleveMatieres>(p, lues);
                else
                    p->m_lignesALire = true;
            }
        const TField &carteLigne = lignes.FieldByName(LigneCol("BULLETINID"));
        const TField &numero = lignes.FieldByName(LigneCol("PERIODE_NUM"));
        const TColonnesLigne colonnes(lignes);
        for (; !lignes.Eof(); lignes.Next()) {
            const TBulletinElevePeriodes *periodes = parCarte.value(carteLigne.AsInteger());
            TBulletinElevePeriode *p = periodes ? periodes->FindPeriode(numero.AsInteger()) : nullptr;
            if (!p || !p->m_matieres)
                continue;
            // The position counts within the query of the whole lot, which holds rows of several
            // cards; hence each list keeps its own positions.
            p->m_matieres->m_positionsLues << lignes.RecNo() - 1;
            auto *ligne = new TBulletinEleveMatiere;
            ligne->Periode = p;
            if (TBulletinEleveMatieres::LitLigne(colonnes, ligne, periodes->Bulletin))
                p->m_matieres->Items.append(ligne);
            else
                delete ligne;
        }
        for (const TBulletinElevePeriodes *periodes : std::as_const(parCarte))
            for (int i = 0; i < periodes->Count(); ++i)
                if (periodes->GetItem(i)->m_matieres)
                    periodes->GetItem(i)->m_matieres->Ordonne();
    }
}

void TBulletinElevePeriodes::WriteItem(int index)
{
    TBulletinElevePeriode *p = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(LigneCol("BULLETINID")).SetAsInteger(Bulletin->Id);
    q.FieldByName(LigneCol("COTETOTALE")).SetAsFloat(p->COTETOTALE);
    q.FieldByName(LigneCol("PERIODE_NUM")).SetAsInteger(p->PERIODE_NUM);
    SetFieldText(q.FieldByName(LigneCol("REMARQUES_EDUCATEUR")), p->REMARQUES_EDUCATEUR);
    SetFieldText(q.FieldByName(LigneCol("COTE_EDUCATEUR")), p->COTE_EDUCATEUR);
    SetFieldText(q.FieldByName(LigneCol("COTE_EDUCATEUR2")), p->COTE_EDUCATEUR2);
    SetFieldText(q.FieldByName(LigneCol("REMCOMPETDISCIPLINE")), p->REMCOMPETDISCIPLINE);
    // Takes the comment as the record holds it. It must be read before the fields are overwritten,
    // or the comparison below would find no difference.
    QString stocke;
    if (p->CommentaireEnTroisColonnes()) {
        for (int i = 1; i <= kColonnesCommentaire; ++i)
            stocke += q.FieldByName(QStringLiteral("COMMENTAIRE_TITULAIRE%1").arg(i)).AsString();
        // Three pieces come back even for a short comment, so columns that are no longer needed
        // are cleared.
        const QStringList parts =
            TextesBulletin::Decoupe(p->m_commentaireTitulaire, kTailleColonne, kColonnesCommentaire);
        for (int i = 0; i < kColonnesCommentaire; ++i)
            SetFieldText(q.FieldByName(QStringLiteral("COMMENTAIRE_TITULAIRE%1").arg(i + 1)), parts.at(i));
    } else {
        stocke = q.FieldByName(LigneCol("REMCOMPETTRANSVERS")).AsString();
        SetFieldText(q.FieldByName(LigneCol("REMCOMPETTRANSVERS")), p->m_commentaireTitulaire);
    }
    // DATE_MODIF follows the titulaire's comment alone: a save that changes ENGAGEMENT but not the
    // comment keeps the old date.
    if (stocke != p->m_commentaireTitulaire) {
        p->DATE_MODIF = Bulletin->DateSauvegarde();
        q.FieldByName(LigneCol("DATE_MODIF")).SetAsDateTime(p->DATE_MODIF);
    }
    SetFieldText(q.FieldByName(LigneCol("ENGAGEMENT")), p->ENGAGEMENT);
    SetFieldText(q.FieldByName(LigneCol("COMPORTEMENT_APPRENTISSAGE")), p->COMPORTEMENT_APPRENTISSAGE);
    SetFieldText(q.FieldByName(LigneCol("COMPORTEMENT_RELATIONNEL")), p->COMPORTEMENT_RELATIONNEL);
    SetFieldText(q.FieldByName(LigneCol("COMMENTAIRE_PVE")), p->COMMENTAIRE_PVE);
}

bool TBulletinElevePeriodes::Save()
{
    if (!IsModified())
        return true;
    // A new card has its identifier only now.
    if (m_lectureBulletin != Bulletin->Id || !Query->Active()) {
        // The card's Id is bound as a parameter, so the query must be prepared again before it can
        // fetch the right rows. Unlike the subject lines, the periods keep no rows from reading
        // and query the table here.
        SetSQL();
        OpenQuery();
    }
    TBulletinEleve::TSauvegarde sauvegarde(Bulletin);
    return TDistributor::Save();
}

// Saves the periods and their lines as one unit. The lists' own Save() methods run inside the
// transaction opened here.
void TBulletinElevePeriodes::SaveAll()
{
    WithDistributorErrors([this] {
        TBulletinEleve::TSauvegarde sauvegarde(Bulletin);
        TSaveTransaction tx;
        tx.Track(*this);
        // The lists are registered before the first write; periods without a list are passed over,
        // so this creates none and reads no lines.
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->HasMatieres())
                tx.Track(*GetItem(i)->GetMatieres());
        // The periods go first, so that the row of a new period is there before its lines are
        // written.
        Save();
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->HasMatieres())
                GetItem(i)->GetMatieres()->Save();
        tx.Commit();
    });
}

TBulletinElevePeriode *TBulletinElevePeriodes::Add(TBulletinElevePeriode *periode)
{
    periode->Bulletin = Bulletin;
    // Found again by its number from its first save on.
    if (periode->Id == -1)
        periode->Id = periode->PERIODE_NUM;
    return static_cast<TBulletinElevePeriode *>(TDistributor::Add(periode));
}

// Searches by period number, not by place in the list; null when the card has no such period.
TBulletinElevePeriode *TBulletinElevePeriodes::FindPeriode(int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PERIODE_NUM == numero)
            return GetItem(i);
    return nullptr;
}

// Both ends count as inside the period. If periods overlap, the first in list order is returned;
// null when the date falls in none. The dates come from the class's definitions, not from the
// pupil's rows.
TBulletinElevePeriode *TBulletinElevePeriodes::GetPeriodeALaDate(TDateTime date) const
{
    for (int i = 0; i < Count(); ++i) {
        const TBulletinElevePeriode *p = GetItem(i);
        if (p->GetDateDebut().Value() <= date.Value() && p->GetDateFin().Value() >= date.Value())
            return GetItem(i);
    }
    return nullptr;
}

// Picks the highest number whatever the order of the list. Periods numbered 0 or less are ignored,
// so a card with no others gives null.
TBulletinElevePeriode *TBulletinElevePeriodes::GetDernierePeriode() const
{
    TBulletinElevePeriode *derniere = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PERIODE_NUM > 0 && (!derniere || GetItem(i)->PERIODE_NUM > derniere->PERIODE_NUM))
            derniere = GetItem(i);
    return derniere;
}
