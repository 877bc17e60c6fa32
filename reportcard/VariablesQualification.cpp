// The qualification report cards over two or three school years: each
// year's periods print in slots of their own, numbered from a start slot the
// study and the class decide.

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_EpreuvesCertificatives.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/VariablesOutils.h"

#include <QSettings>

using namespace VariablesOutils;

namespace {

QString NumQ(int n)
{
    return QString::number(n);
}

// Substring test, where EgalUn wants the whole text: "1 D3 3C" is met by "1 D3 3C TQ" here but not
// there.
bool ContientUn(const QString &texte, std::initializer_list<const char *> parties)
{
    for (const char *p : parties)
        if (texte.contains(QLatin1String(p)))
            return true;
    return false;
}

bool EgalUn(const QString &texte, std::initializer_list<const char *> codes)
{
    for (const char *c : codes)
        if (texte == QLatin1String(c))
            return true;
    return false;
}

QString CodeClasseQ(const TEleve *eleve)
{
    return eleve->Classe ? eleve->Classe->ClasseCode : QString();
}

bool ClasseTroisAns(const TEleve *eleve)
{
    // Works on the code of the pupil's class, whereas the layouts choose their three-year branch
    // on the study's CLASSE_CODE; the two tests are separate and may differ.
    return ContientUn(CodeClasseQ(eleve), {"1 D3 3C", "R D3 3 C", "1 DQ DFP 6"});
}

bool ClasseComplementaire(const TEleve *eleve)
{
    return ContientUn(CodeClasseQ(eleve), {"1 DQ 4C", "1 DQ DFP 6", "1 D3 DFP 7", "R DQ 4C P"});
}

int AnneeCarte(const TBulletinEleve *bulletin)
{
    // The card's own year wins; the school's year stands in when the card has none, and 0 when
    // there is no school either.
    if (bulletin->AnneeScolaire > 0)
        return bulletin->AnneeScolaire;
    return bulletin->Eleve && bulletin->Eleve->Ecole ? bulletin->Eleve->Ecole->AnneeScolaire : 0;
}

TBulletinElevePeriode *PeriodeAIndex(TBulletinEleve *bulletin, int index)
{
    if (!bulletin)
        return nullptr;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // The index is a position in the list, not a PERIODE_NUM. An earlier card may have fewer
    // periods than the present one, so an index past its end gives null and callers test for it.
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

const QString kTitulaireQ = QStringLiteral("Commentaires du titulaire : ");

// The five variables of a slot's period.
void SlotPeriode(TListeVariables &v, const TBulletinElevePeriode *p, const QString &n)
{
    // Pose removes a variable given an empty value, so a period without an educator's remark
    // leaves no REMP line for its slot. The maxima go through Maximum and are there even at zero,
    // as "/0".
    Pose(v, QStringLiteral("COTEDUP") + n, p->GetCoteEducateur());
    Pose(v, QStringLiteral("REMP") + n, p->REMARQUES_EDUCATEUR);
    Pose(v, QStringLiteral("P") + n + QStringLiteral("CM"), Maximum(p->GetCoteTotale()));
    Pose(v, QStringLiteral("P") + n + QStringLiteral("CC"), Maximum(p->GetCoteComportementMax()));
    if (GlobalParams.COTE_EDU > 0)
        Pose(v, QStringLiteral("MAXCOTEDUP") + n, QLatin1Char('/') + NumQ(GlobalParams.COTE_EDU));
}

void AbsencesSlot(TListeVariables &v, TAbsences *a, const TBulletinElevePeriode *p, const QString &n)
{
    // Callers pass a null register or period freely and no variable is written then; with both
    // present a count of zero prints as "0".
    if (!a || !p)
        return;
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    Pose(v, QStringLiteral("ABSJUSP") + n, NumQ(a->CountHalfDaysJustified(debut, fin)));
    Pose(v, QStringLiteral("ABSNJUSP") + n, NumQ(a->CountHalfDaysUnjustified(debut, fin)));
    Pose(v, QStringLiteral("RETP") + n, NumQ(a->CountLateArrivals(debut, fin)));
}

// CM, CP and their failure flags of one line in a slot.
void LigneSlot(TListeVariables &v, const QString &base, const TBulletinEleveMatiere *l)
{
    // The two flags are written only on failure, so a template tests for their presence; a pass
    // leaves no "0" behind.
    Pose(v, base + QStringLiteral("CM"), Cote(l));
    Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
    if (l->IsEchec())
        Pose(v, base + QStringLiteral("CMEchec"), QStringLiteral("1"));
    if (l->IsEchecComportement())
        Pose(v, base + QStringLiteral("CPEchec"), QStringLiteral("1"));
}

// The remark line without its end, which each pass chooses.
QString RemarqueSansFin(const TBulletinEleveMatiere *l)
{
    QString ligne = LigneRemarque(l);
    // Takes off one line feed, the one LigneRemarque adds; line ends inside the remark are kept.
    if (ligne.endsWith(QLatin1Char('\n')))
        ligne.chop(1);
    return ligne;
}

// The status of an evaluation grade of a period of type 9.
QString StatutEvaluation(const QString &cote)
{
    // " nv " becomes "NV" and gives "0". Any other grade gives an empty text, which makes Pose
    // remove the status variable.
    const QString c = cote.trimmed().toUpper();
    if (c == QLatin1String("V"))
        return QStringLiteral("1");
    if (c == QLatin1String("NV"))
        return QStringLiteral("0");
    if (c == QLatin1String("ECA"))
        return QStringLiteral("2");
    return QString();
}

// The status of a certifying test; empty (the variable removed) for any
// other result.
QString StatutCertificatif(const QString &resultat)
{
    const QString r = resultat.trimmed().toUpper();
    if (r == QLatin1String("V") || r == QLatin1String("VJ"))
        return QStringLiteral("1");
    if (r == QLatin1String("NV") || r == QLatin1String("NVJ") || r == QLatin1String("NE"))
        return QStringLiteral("0");
    return QString();
}

bool TypeParmi(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// One family of subjects: the start of its variable names and the class subject's TYPE_MATIERE
// values it accepts. An initializer_list only views its array, which lives as long as the pass
// because the passes are built in place with braces; assigning a temporary list to types later
// would leave it dangling.
struct TPasseQualification
{
    QString prefixe;
    std::initializer_list<int> types;
};

// An earlier card's period shown in a slot of its own, with its remark text
// and absence register.
struct TSlotAnterieur
{
    // Null when the earlier card is absent or shorter; each use checks it. The register may be
    // null on its own, and AbsencesSlot then writes nothing. The remark text grows through all
    // passes of one period.
    TBulletinElevePeriode *periode = nullptr;
    QString slot;
    TAbsences *absences = nullptr;
    QString remarques;
};

QString CommunicationQ(TEleve *eleve, int periode)
{
    const TBulletinClasseCommunication *c =
        eleve->Classe ? eleve->Classe->GetCommunicationBulletin(periode) : nullptr;
    // Without a class or a message the text is empty, so COMMCLASSE is removed.
    return c ? c->Communication : QString();
}

// The school whose training-year cards start every year at slot 1.
bool EcoleSlotUn()
{
    // With the setting absent or blank the answer is no, even for a school whose own FASE is
    // blank.
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/EcoleAnneesFormationSlotUn")).toString().trimmed();
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

// The card's absences, read ahead for its periods; null without any.
TAbsences *AbsencesCarteQ(TEleve *eleve, TBulletinEleve *bulletin)
{
    TAbsences *absences = Absences(eleve);
    if (absences)
        PrechargeAbsencesCarte(absences, bulletin);
    return absences;
}

// A pass numbers the printed subjects of its kinds from 1; visite gets each
// subject with its variable stem.
template <class Visite>
void ParcourtPasseQ(TBulletinEleveMatieres *lignes, const QString &prefixe, std::initializer_list<int> types,
                    Visite &&visite)
{
    // The number counts accepted subjects only, so skipped ones leave no gap. The second one
    // accepted under "M" gets the stem "M2P"; slot 6 and "CM" then make "M2P6CM". The printed test
    // looks at the subject's type, the family test at the class subject's type.
    int i = 0;
    for (int k = 0; k < lignes->Count(); ++k) {
        TBulletinEleveMatiere *l = lignes->GetItem(k);
        if (!MatiereImprimee(l) || !TypeParmi(TypeMatiereClasse(l), types))
            continue;
        visite(l, prefixe + NumQ(++i) + QStringLiteral("P"));
    }
}

// The card both layouts read, and the earlier years' cards they load and
// give back.
class TCarteVariablesQ
{
public:
    // The list is held by reference and indexed at once, so it must outlive the object. The pupil
    // must not be null, as GetEtude is called on him here.
    TCarteVariablesQ(TBulletinEleve *bulletin, TEleve *eleve, QStringList &sortie)
        : bulletin(bulletin), eleve(eleve), v(sortie), etude(eleve->GetEtude()),
          modele(NumeroModele(bulletin)), niveau(etude.NIVEAU), y(AnneeCarte(bulletin)),
          imprimeTitulaire(GlobalParams.IMP_TITUL)
    {
    }

    void Qualification();
    void AnneesFormation(int selectionnee);

    // The earlier years each layout reads (bit 1 the year before, bit 2 two
    // years before), as its first branches choose them.
    int AnterieuresQualification() const
    {
        // These tests repeat the branches of Qualification and must change with them: 3 is both
        // earlier years, 1 the year before. A branch that loads a card not announced here still
        // works, but reads it pupil by pupil.
        if (EgalUn(etude.CLASSE_CODE, {"1 D3 3C TQ", "1 D3 3C P", "R D3 3 C P"}))
            return 3;
        const bool c2d =
            modele == 330 && EgalUn(etude.CLASSE_CODE, {"1 DQ C2D TQ", "1 DQ C2D T", "1 DQ C2D P"});
        return c2d || (modele == 334 && niveau == 4) || (niveau == 6 && !ClasseTroisAns(eleve)) ? 1 : 0;
    }
    int AnterieuresFormation() const
    {
        // Same duty towards AnneesFormation: each condition mirrors a branch there that ends in
        // ChargePrecedent, and the first also one that loads the card of two years before.
        if (EgalUn(etude.CLASSE_CODE, {"1 D3 3C TQ", "1 D3 3C P", "1 DQ DFP 6", "R DQ DFP 6"}))
            return 3;
        if (niveau == 6)
            return 1;
        const int niveauClasse = ::NiveauClasse(eleve);
        const bool complementaire = ClasseComplementaire(eleve);
        if ((modele == 373 && niveauClasse == 4 && complementaire) || modele == 376 || modele == 377 ||
            (modele == 375 && niveauClasse == 7 && complementaire))
            return 1;
        return modele == 334 && niveau == 4 ? 1 : 0;
    }
    // Bit 4: the year before's absences show in the card's slots.
    static constexpr int kAbsencesAvant = 4;
    // What the card of `e` reads of the earlier years, by its layout.
    static int Anterieures(TEleve *e)
    {
        TBulletinEleve *b = nullptr;
        try {
            // A card that cannot be read counts as needing nothing here, so one pupil's failure
            // does not stop the reading ahead for the others.
            b = e->GetBulletin();
        } catch (const Exception &) {
            return 0;
        }
        const int m = NumeroModele(b);
        const bool qualification = ModeleQualification(m), formation = ModeleAnneesFormation(m);
        if (!qualification && !formation)
            return 0;
        // The constructor wants a list to write to; this empty one serves, as only the two const
        // questions are asked of the object.
        QStringList rien;
        const TCarteVariablesQ carte(b, e, rien);
        const int q = qualification ? carte.AnterieuresQualification() : 0;
        // With 3 from the qualification layout the answer is 3 | 4 = 7. The training-year layout
        // never adds bit 4, because it gives its earlier slots no absence register.
        return q | (q & 1 ? kAbsencesAvant : 0) | (formation ? carte.AnterieuresFormation() : 0);
    }

private:
    // Before the first earlier card a walk's pupil needs: the earlier cards
    // of the pupils it serves next, and the year before's absences over
    // those cards' periods, each read for them all (a print of ordinary
    // cards never gets here).
    void LitEnAvance(int annees) const
    {
        // Nothing is read ahead when the present pupil needs no earlier year or no walk serves
        // him; the layout then loads the cards by itself.
        TCartesEnAvance *parcours = annees ? TCartesEnAvance::Servant(eleve) : nullptr;
        if (!parcours)
            return;
        // Keeps each answer given to LitAnterieures, since the absence bit is needed again below
        // and asking twice would repeat the work.
        QHash<const TEleve *, int> demandes;
        const QList<TEleve *> demandeurs = parcours->LitAnterieures([&demandes](TEleve *e) {
            const int d = Anterieures(e);
            demandes.insert(e, d);
            return d;
        });
        QList<TEleve *> registres;
        TDateTime debut, fin;
        for (TEleve *e : demandeurs) {
            if (!(demandes.value(e) & kAbsencesAvant))
                continue;
            for (TEleve *avant : parcours->Anterieures(e)) {
                // Of a pupil's earlier cards only the one exactly a year before counts: from 2010,
                // 2009 is kept and 2008 passed over. Absences of two years before are read in
                // Qualification itself.
                if (avant->AnneeScolaire != e->AnneeScolaire - 1)
                    continue;
                registres << avant;
                TBulletinElevePeriodes *periodes = avant->GetBulletin()->GetPeriodes();
                for (int i = 0; i < periodes->Count(); ++i) {
                    const TDateTime d = periodes->GetItem(i)->GetDateDebut();
                    const TDateTime f = periodes->GetItem(i)->GetDateFin();
                    // Same rule as in PrechargeAbsencesCarte, but over the periods of all the
                    // pupils kept, so that a single range serves every register. Undated starts
                    // are left out.
                    if (d.Value() != 0 && (debut.Value() == 0 || d < debut))
                        debut = d;
                    if (f > fin)
                        fin = f;
                }
            }
        }
        if (!registres.isEmpty() && debut.Value() != 0 && fin >= debut)
            PrechargeAbsencesEleves(registres, debut, fin);
    }

    // The previous year's card, loaded once.
    void ChargePrecedent()
    {
        // The flag, not the pointer, records the load: a pupil with no earlier card gives null and
        // must not be looked up again at each call.
        if (!chargePrecedent)
            precedent = eleve->GetBulletinAnneePrecedente();
        chargePrecedent = true;
    }
    // ANNEE1 and ANNEE2 of a card whose first slots are the previous year's.
    void PoseAnneesDeux()
    {
        ChargePrecedent();
        // Without an earlier card the year is worked out as y - 1, so the heading of the first
        // slots is still filled.
        Pose(v, QStringLiteral("ANNEE1"), NumQ(precedent ? AnneeCarte(precedent) : y - 1));
        Pose(v, QStringLiteral("ANNEE2"), NumQ(y));
    }
    // A two-year card starts at slot 1 in its first year, at 6 after the
    // previous year's; 0 for another card.
    int PremierSlotDeuxAns()
    {
        // Model 334 spans levels 3 and 4, with slot 1 at level 3 and slot 6 at level 4. For the
        // other models levels 4 and 5 both start at slot 1; their level 6 is settled by the
        // callers after this returns 0.
        if ((modele != 334 && (niveau == 4 || niveau == 5)) || (modele == 334 && niveau == 3)) {
            Pose(v, QStringLiteral("ANNEE1"), NumQ(y));
            Pose(v, QStringLiteral("ANNEE2"), NumQ(y + 1));
            return 1;
        }
        if (modele == 334 && niveau == 4) {
            PoseAnneesDeux();
            return 6;
        }
        return 0;
    }
    // Belongs at the very end of a layout, since the slots read the registers and the previous
    // card up to their last period. The previous card is given back only if it was asked for.
    void Libere()
    {
        LibereAbsences(eleve);
        if (chargePrecedent)
            eleve->ReleaseBulletinAnneePrecedente();
    }

    TBulletinEleve *bulletin;
    TEleve *eleve;
    // Wraps the caller's list, so each Pose shows there at once and there is nothing to copy back
    // at the end.
    TListeVariables v;
    // Members are initialised in the order of their declaration, and niveau reads etude, so etude
    // has to stay above it.
    const tEtudeEleve etude;
    const int modele;
    const int niveau;
    const int y;
    const bool imprimeTitulaire;
    TBulletinEleve *precedent = nullptr;
    TBulletinEleve *deuxAns = nullptr;
    bool chargePrecedent = false;
};

} // namespace

void AjouteVariablesQualification(TBulletinEleve *bulletin, QStringList &sortie)
{
    // Without a card or a pupil the list is left as it is. The object lives for this one call
    // only.
    if (TEleve *eleve = bulletin ? bulletin->Eleve : nullptr)
        TCarteVariablesQ(bulletin, eleve, sortie).Qualification();
}

// selectionnee is compared with PERIODE_NUM; the period it names also fills the variables without
// a slot number. If no period has that number, those are not written from a selection.
void AjouteVariablesAnneesFormation(TBulletinEleve *bulletin, QStringList &sortie, int selectionnee)
{
    if (TEleve *eleve = bulletin ? bulletin->Eleve : nullptr)
        TCarteVariablesQ(bulletin, eleve, sortie).AnneesFormation(selectionnee);
}

// Fills the card in two stages. The study, model and level first fix the start slot s and load the
// earlier cards; then each period at index j goes to slot s + j, while the earlier cards' periods
// at the same index go to the lower slots. Later tests on the level may replace the s an earlier
// branch chose, so their order counts.
void TCarteVariablesQ::Qualification()
{
    // Has to precede the first load of an earlier card, or this pupil's cards would already have
    // been read singly.
    LitEnAvance(AnterieuresQualification());
    int s = 0;
    if (EgalUn(etude.CLASSE_CODE, {"1 D3 3C TQ", "1 D3 3C P", "R D3 3 C P"})) {
        precedent = eleve->GetBulletinAnneePrecedente();
        deuxAns = eleve->GetBulletinDeuxAnsAvant();
        // Marks the card as loaded by hand, so that ChargePrecedent does not load it again and
        // Libere gives it back.
        chargePrecedent = true;
        if (precedent)
            Pose(v, QStringLiteral("ANNEE2"), NumQ(AnneeCarte(precedent)));
        if (deuxAns)
            Pose(v, QStringLiteral("ANNEE1"), NumQ(AnneeCarte(deuxAns)));
        Pose(v, QStringLiteral("ANNEE3"), NumQ(y));
        Pose(v, QStringLiteral("ANNEE4"), NumQ(y + 1));
        Pose(v, QStringLiteral("Niveau"), QStringLiteral("C3D"));
        // Each year takes five slots: two years before from 1, the year before from 6, this year
        // from 11.
        s = 11;
    } else if (modele == 330 && EgalUn(etude.CLASSE_CODE, {"1 DQ C2D TQ", "1 DQ C2D T", "1 DQ C2D P"})) {
        PoseAnneesDeux();
        Pose(v, QStringLiteral("Niveau"), QStringLiteral("C2D"));
        s = 6;
    } else {
        s = PremierSlotDeuxAns();
    }
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // Level 6 outside the three-year classes shows two years whatever the branch above decided: 6
    // periods start at slot 6, 7 periods at slot 7. A start of 11 is kept.
    if (niveau == 6 && !ClasseTroisAns(eleve)) {
        PoseAnneesDeux();
        if (s != 11)
            s = periodes->Count() < 7 ? 6 : 7;
    }
    if (niveau == 7)
        s = 1;

    const int derniere = bulletin->GetDernierePeriodeRemplie();
    TAbsences *absences = AbsencesCarteQ(eleve, bulletin);
    // Tested on the final s, so a level 7 card, set back to 1 just above, shows no earlier slot
    // even if a previous card was loaded.
    const bool slotsPrecedents = (s == 6 || s == 7) && precedent;
    const bool slotsTroisAns = s == 11 && deuxAns;
    // The year before's register is fetched only when some slot will show it, as fetching it may
    // bring in another school year.
    TAbsences *absencesPrecedentes =
        (slotsPrecedents || (slotsTroisAns && precedent)) ? AbsencesAnneePrecedente(eleve) : nullptr;
    TAbsences *absencesDeuxAns = slotsTroisAns ? eleve->GetAbsencesDeuxAnsAvant() : nullptr;
    // One read over the card's periods rather than one a slot.
    if (absencesDeuxAns)
        PrechargeAbsencesCarte(absencesDeuxAns, deuxAns);
    // Three families, each numbered from 1 on its own: kinds 0 and 9 under M, 6 under OBGHRE, 1
    // under ACT.
    const TPasseQualification passes[] = {
        {QStringLiteral("M"), {0, 9}}, {QStringLiteral("OBGHRE"), {6}}, {QStringLiteral("ACT"), {1}}};

    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        // A period of type 4 is left out but keeps its index, so its slot stays empty: with s at 6
        // and such a period at index 2, slot 8 is not filled and the next period still goes to 9.
        if (periode->GetTypePeriode() == 4)
            continue;
        const QString n = NumQ(s + j);
        SlotPeriode(v, periode, n);
        std::vector<TSlotAnterieur> anterieurs;
        if (slotsPrecedents)
            anterieurs.push_back({PeriodeAIndex(precedent, j), NumQ(j + 1), absencesPrecedentes, {}});
        if (slotsTroisAns) {
            anterieurs.push_back({PeriodeAIndex(deuxAns, j), NumQ(j + 1), absencesDeuxAns, {}});
            // The year before sits five slots after the oldest one: index 0 gives slots 1, 6 and
            // 11 for the three years.
            if (precedent)
                anterieurs.push_back({PeriodeAIndex(precedent, j), NumQ(j + 6), absencesPrecedentes, {}});
        }
        for (const TSlotAnterieur &a : anterieurs)
            if (a.periode)
                SlotPeriode(v, a.periode, a.slot);

        // Grows through the three passes, so remarks come in the order M, OBGHRE, ACT.
        QString remarques;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        for (const TPasseQualification &passe : passes)
            ParcourtPasseQ(
                lignes, passe.prefixe, passe.types, [&](TBulletinEleveMatiere *l, const QString &base) {
                    LigneSlot(v, base + n, l);
                    if (!EstBlanc(l->GetRemarques()))
                        remarques += LigneRemarque(l);
                    // Rewritten at each subject with the text so far; the last write holds it all.
                    // When the class teacher's comment is to print alone, the subject remarks are
                    // kept out of REMMATP.
                    if (!imprimeTitulaire)
                        Pose(v, QStringLiteral("REMMATP") + n, remarques);
                    for (TSlotAnterieur &a : anterieurs) {
                        // The earlier line is found by subject and written under this year's
                        // number, so that both years stand in one row: a subject now third goes to
                        // M3P1 even if it was fifth then. A subject taken only in the earlier year
                        // has no row.
                        const TBulletinEleveMatiere *avant =
                            a.periode ? a.periode->GetMatieres()->GetByMatiere(MatiereId(l)) : nullptr;
                        if (!avant)
                            continue;
                        LigneSlot(v, base + a.slot, avant);
                        if (!EstBlanc(avant->GetRemarques()))
                            a.remarques += LigneRemarque(avant);
                        if (!imprimeTitulaire)
                            Pose(v, QStringLiteral("REMMATP") + a.slot, a.remarques);
                    }
                });
        {
            // A second numbering, separate from the passes: it runs over evaluated subjects of all
            // kinds and uses PERIODE_NUM, not the slot. The second such subject in period 3 gives
            // MM2P3CP, and its failure flag is M2P3CPEchec.
            int i = 0;
            const QString p = NumQ(periode->PERIODE_NUM);
            for (int k = 0; k < lignes->Count(); ++k) {
                TBulletinEleveMatiere *l = lignes->GetItem(k);
                if (!MatiereImprimee(l) || !l->MatiereClasse || !l->MatiereClasse->IsEvaluee())
                    continue;
                ++i;
                Pose(v, QStringLiteral("MM") + NumQ(i) + QStringLiteral("P") + p + QStringLiteral("CP"),
                     l->COTE_COMPORTEMENT);
                if (l->IsEchecComportement())
                    Pose(v,
                         QStringLiteral("M") + NumQ(i) + QStringLiteral("P") + p + QStringLiteral("CPEchec"),
                         QStringLiteral("1"));
            }
        }
        // Runs after the passes because it replaces REMMATP: either with the class teacher's
        // comment alone, or with the collected remarks followed by it. A blank comment returns
        // early and leaves what the passes wrote.
        const auto titulaire = [this](const TBulletinElevePeriode *per, const QString &slot,
                                      const QString &texte) {
            const QString commentaire = per->GetCommentaireTitulaire();
            if (EstBlanc(commentaire))
                return;
            Pose(v, QStringLiteral("REMMATP") + slot,
                 imprimeTitulaire ? QString(kTitulaireQ + commentaire)
                                  : QString(texte + kTitulaireQ + commentaire));
            Pose(v, QStringLiteral("REMTITULAIRE") + slot, commentaire);
        };
        titulaire(periode, n, remarques);
        for (const TSlotAnterieur &a : anterieurs)
            if (a.periode)
                titulaire(a.periode, a.slot, a.remarques);

        // The class message and the pupil's remark have no slot in their names, so only the last
        // filled period may set them.
        if (periode->PERIODE_NUM == derniere) {
            Pose(v, QStringLiteral("COMMCLASSE"), CommunicationQ(eleve, periode->PERIODE_NUM));
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
        }
        // Periods after the last filled one get no counts, so their boxes stay empty instead of
        // showing zeros.
        if (periode->PERIODE_NUM <= derniere)
            AbsencesSlot(v, absences, periode, n);
        for (const TSlotAnterieur &a : anterieurs)
            AbsencesSlot(v, a.absences, a.periode, a.slot);
    }
    Libere();
}

// Works like Qualification, with s chosen by other rules, and adds three things: variables without
// a slot for the selected period, statuses of evaluation grades, and the certifying tests. Earlier
// slots here carry grades and remarks but no absences. The start slot is settled by a chain of
// branches, then by level 6, then by the school's setting, and the last one that applies wins.
void TCarteVariablesQ::AnneesFormation(int selectionnee)
{
    // Qualified: a unity build also sees other files' helpers of that name.
    LitEnAvance(AnterieuresFormation());
    const int niveauClasse = ::NiveauClasse(eleve);
    int s = 0;
    if (EgalUn(etude.CLASSE_CODE, {"1 D3 3C TQ", "1 D3 3C P", "1 DQ DFP 6", "R DQ DFP 6"})) {
        // Goes through ChargePrecedent, so the level 6 step below can call it again without a
        // second load.
        ChargePrecedent();
        deuxAns = eleve->GetBulletinDeuxAnsAvant();
        Pose(v, QStringLiteral("Niveau"), QStringLiteral("C3D"));
        s = 11;
    } else if (modele == 373 && niveauClasse == 4 && ClasseComplementaire(eleve)) {
        // Loads the earlier card whose periods take the slots below 6, and sets both year
        // headings.
        PoseAnneesDeux();
        Pose(v, QStringLiteral("COMPLEMENTAIRE"), QStringLiteral("COMPLÉMENTAIRE "));
        s = 6;
    } else if (modele == 376 || modele == 377) {
        ChargePrecedent();
        // The label joins the degree in the study code with the year within it: D3 and 1 give the
        // 3rd training year. The start slot depends on the year alone, 1 or 6. With no match the
        // label is empty and ANNEEFORMATION is removed.
        const int formation = etude.CEFA_ANNEE_DEGRE;
        const bool d2 = etude.CLASSE_CODE.contains(QLatin1String("D2"));
        const bool d3 = etude.CLASSE_CODE.contains(QLatin1String("D3"));
        QString libelle;
        if (d2 && formation == 1)
            libelle = QStringLiteral("1re année de formation");
        else if (d2 && formation == 2)
            libelle = QStringLiteral("2e année de formation");
        else if (d3 && formation == 1)
            libelle = QStringLiteral("3e année de formation");
        else if (d3 && formation == 2)
            libelle = QStringLiteral("4e année de formation");
        Pose(v, QStringLiteral("ANNEEFORMATION"), libelle);
        s = formation == 1 ? 1 : formation == 2 ? 6 : 0;
    } else if (modele == 375 && niveauClasse == 7 && ClasseComplementaire(eleve)) {
        PoseAnneesDeux();
        Pose(v, QStringLiteral("ISCOMPL"), QStringLiteral("1"));
        s = 6;
    } else if (niveau == 7) {
        s = 1;
    } else {
        s = PremierSlotDeuxAns();
    }
    // Comes after the chain, so it overrides any start but 11, including the 6 of an earlier
    // branch when the model is 354.
    if (niveau == 6) {
        PoseAnneesDeux();
        if (s != 11)
            s = modele == 354 ? 7 : 6;
    }
    // Must stay last. A start of 1 also turns off the earlier slots, because they are tied to 6, 7
    // or 11; the cards already loaded are still given back by Libere.
    if (EcoleSlotUn())
        s = 1;

    const int derniere = bulletin->GetDernierePeriodeRemplie();
    TAbsences *absences = AbsencesCarteQ(eleve, bulletin);
    const bool modeles800 = modele >= 800 && modele <= 812;
    const TDateTime aujourdhui = Clock::Today();
    const bool certificatifs = GlobalParams.NomOfficielParticulier2;
    // Stays null unless the option is on, and that null alone switches off the whole block on
    // certifying tests.
    TEpreuvesCertificatives *epreuves = certificatifs ? eleve->GetEpreuvesCertificatives() : nullptr;
    struct TPasseFormation
    {
        QString prefixe;
        std::initializer_list<int> types;
        QString finPeriode;   // ends the line in the period's remark text
        QString finAnterieur; // in an earlier slot's
        bool remmatAnterieur; // sets REMMATP of the earlier slot
        bool statuts;         // CMSTAT and CPSTAT in a period of type 9
        bool communes;        // the common-subject text, else the other-subject text
    };
    const QString crlf = QStringLiteral("\r\n");
    const QString lf = QStringLiteral("\n");
    // The passes differ mostly in line ends. A remark under M ends in two line breaks in the
    // period's text, or one for model 602, and in a bare line feed in an earlier slot. OBGHRE is
    // the only pass that takes no statuses and leaves REMMATP of an earlier two-year slot alone.
    const TPasseFormation passes[] = {
        {QStringLiteral("M"), {0, 9}, modele == 602 ? crlf : crlf + crlf, lf, true, true, true},
        {QStringLiteral("OBGHRE"), {6}, crlf, crlf + crlf, false, false, false},
        {QStringLiteral("ACT"), {1}, crlf + crlf, lf, true, true, false},
    };

    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        if (periode->GetTypePeriode() == 4)
            continue;
        const QString n = NumQ(s + j);
        const QString p = NumQ(periode->PERIODE_NUM);
        // Slots are numbered by position but the selection goes by PERIODE_NUM, so the two numbers
        // must not be swapped.
        const bool selection = periode->PERIODE_NUM == selectionnee;
        Pose(v, QStringLiteral("P") + n + QStringLiteral("CM"), Maximum(periode->GetCoteTotale()));
        Pose(v, QStringLiteral("P") + n + QStringLiteral("CC"), Maximum(periode->GetCoteComportementMax()));
        // The same values as in the slots, under names without a number, for the part of a
        // template that shows one period.
        if (selection) {
            Pose(v, QStringLiteral("LibellePeriode"), periode->GetLibelle());
            Pose(v, QStringLiteral("COTEDUP"), periode->GetCoteEducateur());
            Pose(v, QStringLiteral("REMP"), periode->REMARQUES_EDUCATEUR);
            Pose(v, QStringLiteral("PCM"), Maximum(periode->GetCoteTotale()));
            Pose(v, QStringLiteral("PCC"), Maximum(periode->GetCoteComportementMax()));
            if (GlobalParams.COTE_EDU > 0)
                Pose(v, QStringLiteral("MAXCOTEDUP"), QLatin1Char('/') + NumQ(GlobalParams.COTE_EDU));
        }
        // For a two-year card the slot j + 1 belongs to the previous year; when that card has no
        // period at this index, the present period supplies the values.
        TBulletinElevePeriode *avant = (s == 6 || s == 7) ? PeriodeAIndex(precedent, j) : nullptr;
        SlotPeriode(v, avant ? avant : periode, NumQ(j + 1));
        // Only for periods already over: one that ends today is not counted yet. The names use
        // PERIODE_NUM here, not the slot.
        if (modeles800 && periode->GetDateFin().Value() < aujourdhui.Value() && absences) {
            const TDateTime debut = periode->GetDateDebut();
            const TDateTime fin = periode->GetDateFin();
            // Both counts are kept because the total is their sum: 4 justified and 3 unjustified
            // half-days give ABSTOTP 7.
            const int justifiees = absences->CountHalfDaysJustified(debut, fin);
            const int injustifiees = absences->CountHalfDaysUnjustified(debut, fin);
            Pose(v, QStringLiteral("ABSJUSP") + p, NumQ(justifiees));
            Pose(v, QStringLiteral("ABSNJUSP") + p, NumQ(injustifiees));
            Pose(v, QStringLiteral("ABSTOTP") + p, NumQ(justifiees + injustifiees));
            Pose(v, QStringLiteral("RETP") + p, NumQ(absences->CountLateArrivals(debut, fin)));
        }

        std::vector<TSlotAnterieur> anterieurs;
        // The bound keeps the earlier card below this year's first slot: with s at 6 it fills
        // slots 1 to 5 at most, and index 5 is dropped rather than written over slot 6.
        if ((s == 6 || s == 7) && precedent && j + 1 < s)
            anterieurs.push_back({PeriodeAIndex(precedent, j), NumQ(j + 1), nullptr, {}});
        if (s == 11) {
            // Either card may be null: PeriodeAIndex then gives a null period, and the slot is
            // passed over later.
            anterieurs.push_back({PeriodeAIndex(deuxAns, j), NumQ(j + 1), nullptr, {}});
            anterieurs.push_back({PeriodeAIndex(precedent, j), NumQ(j + 6), nullptr, {}});
        }
        // Four texts for the period: all remarks, those of the M pass, those of the two other
        // passes, and those of the certifying tests. They are built for each period but written
        // only for the selected one.
        QString remarques, communes, autres, remEpreuves;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        // Restart at each period, so the tests are numbered from 1 again and fall on the same
        // names each time instead of running on.
        int epMat = 0, epAct = 0;
        for (const TPasseFormation &passe : passes)
            ParcourtPasseQ(
                lignes, passe.prefixe, passe.types, [&](TBulletinEleveMatiere *l, const QString &base) {
                    LigneSlot(v, base + n, l);
                    // The status names take PERIODE_NUM, as in M2P3CMSTAT, while the grade beside
                    // them takes the slot. The raw COTE is read, not the formatted grade.
                    if (passe.statuts && periode->GetTypePeriode() == 9) {
                        Pose(v, base + p + QStringLiteral("CMSTAT"), StatutEvaluation(l->COTE));
                        Pose(v, base + p + QStringLiteral("CPSTAT"), StatutEvaluation(l->COTE_COMPORTEMENT));
                    }
                    if (!EstBlanc(l->GetRemarques())) {
                        // The line goes into two texts with different ends, so it is taken without
                        // its own.
                        const QString ligne = RemarqueSansFin(l);
                        remarques += ligne + passe.finPeriode;
                        if (passe.communes)
                            communes += ligne + crlf;
                        else
                            autres += ligne + lf;
                    }
                    for (TSlotAnterieur &a : anterieurs) {
                        const TBulletinEleveMatiere *x =
                            a.periode ? a.periode->GetMatieres()->GetByMatiere(MatiereId(l)) : nullptr;
                        if (!x)
                            continue;
                        LigneSlot(v, base + a.slot, x);
                        // A three-year card ignores the pass's settings for earlier slots: a
                        // single line feed ends each remark and all three passes write REMMATP.
                        const bool troisAns = s == 11;
                        if (!EstBlanc(x->GetRemarques()))
                            a.remarques += RemarqueSansFin(x) + (troisAns ? lf : passe.finAnterieur);
                        if (!imprimeTitulaire && (troisAns || passe.remmatAnterieur))
                            Pose(v, QStringLiteral("REMMATP") + a.slot, a.remarques);
                    }
                    // Needs the option, a subject outside the OBGHRE pass and a certifying test on
                    // record for the pupil; the counters advance only then, so the numbers have no
                    // gaps.
                    if (epreuves && passe.prefixe != QLatin1String("OBGHRE") &&
                        eleve->IsEpreuveCertificativeExiste(MatiereId(l))) {
                        const bool activite = passe.prefixe == QLatin1String("ACT");
                        // Raises just the counter of the chosen kind. The teacher's variable below
                        // reads it after the increase, so the second activity gets EPACT2 and
                        // EPACTPRO2; that order has to stay.
                        const QString ep = (activite ? QStringLiteral("EPACT") : QStringLiteral("EPMAT")) +
                                           NumQ(activite ? ++epAct : ++epMat);
                        const QString libelle = l->GetLibelleMatiere();
                        Pose(v, ep, libelle);
                        Pose(v,
                             activite ? QStringLiteral("EPACTPRO") + NumQ(epAct)
                                      : QStringLiteral("EPPRO") + NumQ(epMat),
                             Professeurs(l));
                        // Tests 1 to 9 are looked up one by one and a missing one is skipped. Test
                        // 3 of the first subject gives EPMAT1P3 and EPMAT1P3STAT.
                        for (int t = 1; t <= 9; ++t) {
                            const TEpreuveCertificative *e = epreuves->Find(MatiereId(l), t);
                            if (!e)
                                continue;
                            Pose(v, ep + QStringLiteral("P") + NumQ(t), e->RESULTAT);
                            Pose(v, ep + QStringLiteral("P") + NumQ(t) + QStringLiteral("STAT"),
                                 StatutCertificatif(e->RESULTAT));
                            if (!EstBlanc(e->REMARQUE))
                                remEpreuves += libelle + QStringLiteral(" (Epreuve ") + NumQ(t) +
                                               QStringLiteral(") : ") + e->REMARQUE + crlf;
                        }
                        // Number 0 holds the final result, so it is kept out of the loop and has
                        // names of its own.
                        if (const TEpreuveCertificative *e = epreuves->Find(MatiereId(l), 0)) {
                            Pose(v, ep + QStringLiteral("RESULTAT"), e->RESULTAT);
                            Pose(v, ep + QStringLiteral("RESULTATSTAT"), StatutCertificatif(e->RESULTAT));
                            if (!EstBlanc(e->REMARQUE))
                                remEpreuves +=
                                    libelle + QStringLiteral(" (Résultat final) : ") + e->REMARQUE + crlf;
                        }
                    }
                });
        // Waits for all the passes, since the texts are complete only now. An empty one removes
        // its variable.
        if (selection) {
            Pose(v, QStringLiteral("REMMATP"), remarques);
            Pose(v, QStringLiteral("REMTITULAIRE"), periode->GetCommentaireTitulaire());
            Pose(v, QStringLiteral("REMMATFCP"), communes);
            Pose(v, QStringLiteral("REMEPREUVEFCP"), remEpreuves);
            Pose(v, QStringLiteral("REMMATOBGP"), autres);
        }
        if (periode->PERIODE_NUM == derniere) {
            Pose(v, QStringLiteral("COMMCLASSE"), CommunicationQ(eleve, periode->PERIODE_NUM));
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
            // The empty slot gives the plain names ABSJUSP, ABSNJUSP and RETP, for the last filled
            // period alone.
            AbsencesSlot(v, absences, periode, QString());
        }
    }
    if (GlobalParams.POURC_PRT == 2)
        Pose(v, QStringLiteral("POURCENTTOTAN"), PourcentageLarge(bulletin->GetPourcentageAnnuel()));
    Libere();
}

QString TLigneGrilleUAA::Resultat(int colonne) const
{
    // A column outside the list gives a null pointer, as does one whose unit was null; both read
    // as an empty result.
    const TEleveUAA *r = Resultats.value(colonne);
    return r ? r->RESULTAT : QString();
}

// Builds the rows of a grid with one column for each unit and three rows, one a period, for each
// year shown. A cell without a stored result gets a new blank record. Those records belong to
// Nouveaux while the rows hold plain pointers to them, so the rows must not be used after Nouveaux
// is gone.
TLignesGrilleUAA AjouteLignesGrilleUAA(TEleve *eleve, const QList<TDetailUAA *> &unites)
{
    TLignesGrilleUAA lignes;
    if (!eleve)
        return lignes;
    TEleveUAAs *resultats = eleve->GetUAAs();
    const tEtudeEleve etude = eleve->GetEtude();
    const int niveau = NiveauClasse(eleve);
    const bool complementaire = ClasseComplementaire(eleve);
    const int annee = eleve->Ecole ? eleve->Ecole->AnneeScolaire : 0;
    const auto ajoute = [&](const QString &libelle, int formation, bool complementaireFlag,
                            const std::function<bool()> &condition) {
        for (int p = 1; p <= 3; ++p) {
            // The answer does not depend on the period, so a year shows with its three rows or not
            // at all.
            if (!condition())
                return;
            TLigneGrilleUAA ligne;
            ligne.Libelle = libelle + NumQ(p);
            ligne.AnneeFormation = formation;
            ligne.Complementaire = complementaireFlag;
            ligne.Periode = p;
            for (TDetailUAA *unite : unites) {
                // The training year, period and complementary flag together pick the result. A
                // null unit still adds a null entry below, which keeps the columns in line with
                // unites.
                TEleveUAA *r =
                    unite && resultats ? resultats->Find(unite, formation, p, complementaireFlag) : nullptr;
                if (!r && unite) {
                    auto nouveau = std::make_unique<TEleveUAA>();
                    nouveau->Unite = unite;
                    nouveau->LISTE_UAA_ID = unite->Id;
                    // Carries the same year, period and flag as the search above, so the blank
                    // record stands for exactly the cell that was not found.
                    nouveau->ANNEE_VALIDATION = formation;
                    nouveau->PERIODE = p;
                    nouveau->FLG_ANNEE_COMPLEMENTAIRE = complementaireFlag;
                    nouveau->ANNEE_SCOLAIRE = annee;
                    // Taken before the move: moving a unique_ptr passes on ownership but not the
                    // address, so the pointer stays good.
                    r = nouveau.get();
                    lignes.Nouveaux.push_back(std::move(nouveau));
                }
                ligne.Resultats << r;
            }
            lignes.Lignes << ligne;
        }
    };
    const bool article45 = etude.FlgArticle45;
    // These pupils get training years instead of school years, and none without a CEFA year. With
    // one there are nine rows, or six when the study code holds D2, since the third year is then
    // left out.
    if (article45) {
        const auto formation = [&]() { return etude.CEFA_ANNEE_DEGRE > 0; };
        ajoute(QStringLiteral("1re année de formation - Période "), 1, false, formation);
        ajoute(QStringLiteral("2e année de formation - Période "), 2, false, formation);
        ajoute(QStringLiteral("3e année de formation - Période "), 3, false,
               [&]() { return formation() && !etude.CLASSE_CODE.contains(QLatin1String("D2")); });
        return lignes;
    }
    // The rows build up with the level: level 5 shows years 4 and 5, level 6 shows 4, 5 and 6, and
    // level 7 only its own year.
    ajoute(QStringLiteral("4e année - Période "), 4, false, [&]() { return niveau != 7; });
    ajoute(QStringLiteral("4e année compl. - Période "), 4, true, [&]() {
        if (niveau == 7)
            return false;
        // At level 4 the class itself decides. Levels 5 and 6 look back instead: the rows show
        // only if a result of a complementary year 4 has been filled in, so an unused year takes
        // no room.
        if (niveau == 4)
            return complementaire;
        if (niveau == 5 || niveau == 6) {
            for (int i = 0; resultats && i < resultats->Count(); ++i) {
                const TEleveUAA *r = resultats->GetItem(i);
                if (r->ANNEE_VALIDATION == 4 && r->FLG_ANNEE_COMPLEMENTAIRE && !EstBlanc(r->RESULTAT))
                    return true;
            }
            return false;
        }
        // Reached by levels outside 4 to 7, such as 0 for a pupil without a class; these get the
        // rows.
        return true;
    });
    ajoute(QStringLiteral("5e année - Période "), 5, false, [&]() { return niveau != 7 && niveau != 4; });
    ajoute(QStringLiteral("6e année - Période "), 6, false,
           [&]() { return niveau != 7 && niveau != 4 && niveau != 5; });
    // At level 6 only complementary classes have these rows; a level outside 4 to 7 gets them
    // without that test.
    ajoute(QStringLiteral("6e année DFP - Période "), 6, true,
           [&]() { return niveau != 7 && niveau != 4 && niveau != 5 && (niveau != 6 || complementaire); });
    ajoute(QStringLiteral("7e année - Période "), 7, false, [&]() { return niveau == 7; });
    // The complementary flag keeps these results apart from the ordinary year 7 ones, which share
    // the same year and periods.
    ajoute(QStringLiteral("D.F.P.C. - Période "), 7, true, [&]() { return niveau == 7 && complementaire; });
    return lignes;
}
