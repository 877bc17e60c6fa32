// The report variables common to every report card, and the order in which
// the printing fills one pupil's list.

#include "absences/Class_Absences.h"
#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_EpreuvesCertificatives.h"
#include "internships/Class_EvaluationsStages.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_InfosInscription.h"
#include "reportcard/MomentsCompetences.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/VariablesOutils.h"

#include <QSet>
#include <initializer_list>
#include <memory>
#include <optional>

using namespace VariablesOutils;

namespace {

// The value of a yes/no variable. A flag such as "ECHEC", "HD" or "STAGEOUI" is set to "1" when it
// holds and otherwise not set, so a template can test its mere presence.
const QString kUn = QStringLiteral("1");

// Builds the numbered part of a variable's name as well as plain figures: 3 and 2 give "M3P2CM".
// Zero gives "0", which is a value that prints, not an empty text that would remove the variable.
QString N(int n)
{
    return QString::number(n);
}

// Tests a model, calculation type or period type against a list of separate numbers; runs of
// consecutive numbers go through `Dans`.
bool Parmi(int valeur, std::initializer_list<int> liste)
{
    for (int x : liste)
        if (x == valeur)
            return true;
    return false;
}

// Both bounds belong to the range: with 215 and 217, the models 215, 216 and 217 all pass.
bool Dans(int valeur, int bas, int haut)
{
    return valeur >= bas && valeur <= haut;
}

// The models whose every class subject is a "MAT" line.
bool ModeleListe(int modele)
{
    return Parmi(modele, {8, 33, 61, 64, 70, 310, 317});
}

// "Général" format with 4 significant digits, as the totals print.
QString Total(double valeur)
{
    return EvalNumbers::FormatGeneral(valeur, 4);
}

// Reads the last and first name of a user by code and joins them with a space. A blank code
// returns before the query, and an unknown one gives an empty text, so in both cases "EDUC" is
// absent from the card.
QString NomUtilisateur(const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QString();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM FROM UTILISATEUR WHERE USER_CODE = :sCode"));
    // The code is bound as a parameter, so a quote inside it stays part of the value and cannot
    // break the statement.
    q.ParamByName(QStringLiteral("sCode")).SetAsString(c);
    q.Open();
    if (q.Eof())
        return QString();
    return q.Fields(0).AsString().trimmed() + QLatin1Char(' ') + q.Fields(1).AsString().trimmed();
}

// The highest module number, 12 when the setting is zero or negative. The loops using it run from
// 0 up to and including this number, so the default covers thirteen module numbers.
int ModulesMax()
{
    return GlobalParams.MODUL_MAX > 0 ? GlobalParams.MODUL_MAX : 12;
}

// Tells whether a grade text stands for "no grade". The comparison ignores outer blanks and case,
// so " nc " matches. An empty text is not one of these codes: the callers test it apart, since it
// prints nothing while a code prints "NC".
bool CodeSansCote(const QString &texte)
{
    const QString t = texte.trimmed().toUpper();
    return t == QLatin1String("-") || t == QLatin1String("NC") || t == QLatin1String("N.C.") ||
           t == QLatin1String("M");
}

// The band of a percentage, each one including its lower bound: 70 gives "1", 69.9 and 50 give
// "2", 30 gives "3" and 29 gives "4". The caller must have read a number first, because an unread
// 0 would land in band "4".
QString Tranche(double valeur)
{
    return valeur >= 70 ? QStringLiteral("1") : valeur >= 50 ? QStringLiteral("2") : valeur >= 30 ? QStringLiteral("3")
                                                                                                   : QStringLiteral("4");
}

// The lines of the first period a family keeps, in order (kinds 10 and 12
// never).
template <class Garde> QList<TBulletinEleveMatiere *> LignesFamille(TBulletinEleve *bulletin, Garde garde)
{
    // Only the first period is read: its lines fix which subjects the card has and the order in
    // which they are numbered. A card without periods gives an empty list. The pointers lead into
    // the card, and this list does not own them.
    QList<TBulletinEleveMatiere *> lignes;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    if (periodes->Count() == 0)
        return lignes;
    TBulletinEleveMatieres *m = periodes->GetItem(0)->GetMatieres();
    for (int i = 0; i < m->Count(); ++i) {
        TBulletinEleveMatiere *l = m->GetItem(i);
        if (MatiereImprimee(l) && garde(l))
            lignes << l;
    }
    return lignes;
}

// The same filter as `LignesFamille`, applied to the given period. A line's number is its rank
// among the lines kept here, so "M3P2CM" and "MAT3" speak of the same subject as long as the
// periods hold the same lines in the same order.
template <class Garde> QList<TBulletinEleveMatiere *> LignesPeriode(TBulletinElevePeriode *periode, Garde garde)
{
    QList<TBulletinEleveMatiere *> lignes;
    TBulletinEleveMatieres *m = periode->GetMatieres();
    for (int i = 0; i < m->Count(); ++i) {
        TBulletinEleveMatiere *l = m->GetItem(i);
        if (MatiereImprimee(l) && garde(l))
            lignes << l;
    }
    return lignes;
}

// Opens the certifying tests in `AjouteVariablesPeriodes`; when it is false, the pupil's tests are
// not even looked up.
bool EcoleEpreuvesCertificatives()
{
    return GlobalParams.NomOfficielParticulier2;
}

// Turns a test result into "1" for a success, "0" for a failure and an empty text for anything
// else, which leaves the status out. "VJ" is a success for a subject but gives no status for an
// activity, while "NVJ" is a failure for both.
QString StatutEpreuve(const QString &resultat, bool activite)
{
    const QString r = resultat.trimmed().toUpper();
    if (r == QLatin1String("V") || (!activite && r == QLatin1String("VJ")))
        return QStringLiteral("1");
    if (r == QLatin1String("NV") || r == QLatin1String("NVJ") || r == QLatin1String("NE"))
        return QStringLiteral("0");
    return QString();
}

} // namespace

// ------------------------------------------------------------------ common

bool EstAnnuel(const TContexteVariables &c)
{
    // One true condition is enough: models 54 and 215 and a past year count as annual whatever the
    // date. `RemplitVariablesBulletin` asks once and hands the answer to the family and period
    // passes, so both print on the same footing.
    const int modele = NumeroModele(c.Bulletin);
    return c.Bulletin->EstPeriodeFinale(Clock::Now()) || modele == 54 || modele == 215 || AnneePassee(c.Eleve);
}

// `c.Eleve` and `c.Bulletin` must be set, as they are used without a test. The pupil's class and
// school may be null: the class code then comes from the pupil, the school year from the card, and
// what has no substitute is left out.
void AjouteVariablesCommunes(const TContexteVariables &c, QStringList &sortie)
{
    TListeVariables v(sortie);
    TEleve *eleve = c.Eleve;
    TClasse *classe = eleve->Classe;
    // Copied once, so every study variable below comes from the same reading of the pupil's study.
    const tEtudeEleve etude = eleve->GetEtude();
    const int modele = NumeroModele(c.Bulletin);
    const int typeCalcul = TypeCalcul(c.Bulletin);

    Pose(v, QStringLiteral("CouleurEchec"), N(GlobalParams.COLORECHEC));
    Pose(v, QStringLiteral("CouleurReussite"), QStringLiteral("32768"));
    Pose(v, QStringLiteral("NOMECOLE"), GlobalParams.NOM_OFFIC);
    Pose(v, QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    Pose(v, QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    Pose(v, QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    Pose(v, QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE);
    Pose(v, QStringLiteral("NOMELEVE"), eleve->GetNomMajuscule());
    Pose(v, QStringLiteral("PRENOMELEVE"), eleve->PRENOM);
    Pose(v, QStringLiteral("DATENAISSANCE"), FormatDateShort(eleve->NAISSANCE_DATE));
    Pose(v, QStringLiteral("LIBANNEE"), etude.ANNEE);
    Pose(v, QStringLiteral("LibelleAnnee"),
         OrdinalYearLabel(etude.NIVEAU) + QStringLiteral(" année ") + (classe ? classe->GetLibelleType() : QString()));
    // One label, the study's and the grid's: the grid's with the pupil's
    // languages and gender (read once, it costs a read of the grid table).
    const QString orientation = eleve->GetLibelleOfficielGrille();
    Pose(v, QStringLiteral("OrientationEleve"), orientation);
    Pose(v, QStringLiteral("OrientationEtude"), orientation);
    Pose(v, QStringLiteral("SECTIONELEVE"), etude.DESCRIPTIF);
    if (eleve->Ecole)
        Pose(v, QStringLiteral("ANNEESCOLAIRE"), eleve->Ecole->GetLibelleAnneeScolaire());
    // The class object's code goes before the one stored on the pupil, which serves only when no
    // class is attached. The same code fills "CODECLASSE" and "CODEETUDE".
    const QString code = classe ? classe->ClasseCode : eleve->CLASSE_CODE;
    Pose(v, QStringLiteral("CODECLASSE"), code);
    Pose(v, QStringLiteral("CODEETUDE"), code);
    Pose(v, QStringLiteral("CODESOUSCLASSE"), classe ? classe->SousClasse : eleve->SOUS_CLASSE);
    Pose(v, QStringLiteral("CLASSE"), classe ? classe->GetLibelle() : QString());
    // The school's general message belongs to the current year, so a past-year card goes without
    // it. `AjouteVariablesPeriodes` repeats this condition where it sets the variable again, and
    // the two must stay alike.
    if (!AnneePassee(eleve))
        Pose(v, QStringLiteral("COMMECOLE"), GlobalParams.COMM_BULLE);
    // For an earlier card, the four professional labels come from the grid named by that card's
    // own class definition, because the pupil's present study may be a different one. Without a
    // definition, a school or a matching grid, none of the four is set.
    if (c.BulletinAncien) {
        const TClasseBulletin *definition = c.Bulletin->ClasseBulletin;
        const TNewGrille *grille = definition && eleve->Ecole
                                       ? eleve->Ecole->GetAllNewGrilles()->FindByCode(definition->CODEETUDE,
                                                                                      definition->CODEGRILLE)
                                       : nullptr;
        if (grille) {
            Pose(v, QStringLiteral("PHASE"), grille->PHASE);
            Pose(v, QStringLiteral("GROUPEPROF"), grille->GROUPE_PROFESS);
            Pose(v, QStringLiteral("SECTEURPROF"), grille->SECTEUR_PROFESS);
            Pose(v, QStringLiteral("METIER"), grille->METIER);
        }
    } else {
        Pose(v, QStringLiteral("PHASE"), etude.Phase);
        Pose(v, QStringLiteral("GROUPEPROF"), etude.GROUPE_PROFESS);
        Pose(v, QStringLiteral("SECTEURPROF"), etude.SECTEUR_PROFESS);
        Pose(v, QStringLiteral("METIER"), etude.METIER);
    }
    Pose(v, QStringLiteral("NIVEAU"), N(etude.NIVEAU));
    Pose(v, QStringLiteral("DATEJOUR"), FormatDateShort(Clock::Today()));
    // The school's year goes first and the card's own year fills in when no school is attached.
    // `AjouteFamillesMatieres` makes the same choice.
    const int annee = eleve->Ecole ? eleve->Ecole->AnneeScolaire : c.Bulletin->AnneeScolaire;
    // Set in both cases, unlike the flags that are simply absent when false. The threshold year
    // itself counts: with a setting of 2010, the year 2010 gives "1" and 2009 gives "0".
    Pose(v, QStringLiteral("NOEXAMDEC"), annee >= GlobalParams.NO_EXA_DEC ? QStringLiteral("1") : QStringLiteral("0"));
    // Two names are set, one with the level and one without: level 5 with code 1 gives "STAGE5OUI"
    // and "STAGEOUI", with code 2 "STAGE5NON" and "STAGENON". Levels up to 3 and other codes set
    // neither.
    if (etude.NIVEAU > 3 && (etude.STAGE_EFFECTUE == 1 || etude.STAGE_EFFECTUE == 2)) {
        const QString suffixe = etude.STAGE_EFFECTUE == 1 ? QStringLiteral("OUI") : QStringLiteral("NON");
        Pose(v, QStringLiteral("STAGE") + N(etude.NIVEAU) + suffixe, kUn);
        Pose(v, QStringLiteral("STAGE") + suffixe, kUn);
    }
    // Collected in a list so that the separator appears only between two names: one titular alone
    // prints without " / ", and none at all gives an empty text.
    QStringList titulaires;
    if (const TProfesseur *t = eleve->GetTitulaire())
        titulaires << t->GetDisplayName();
    if (const TProfesseur *t = eleve->GetCotitulaire())
        titulaires << t->GetDisplayName();
    Pose(v, QStringLiteral("TITULAIRE"), titulaires.join(QStringLiteral(" / ")));
    Pose(v, QStringLiteral("EDUC"), NomUtilisateur(eleve->GetEducateur()));
    // Only these two models and calculation types 11 and 12 ask for the count. For a free pupil
    // the words take its place, and the half days are then not counted.
    if (modele == 79 || modele == 80 || typeCalcul == 11 || typeCalcul == 12)
        Pose(v, QStringLiteral("ABSENCESNJ"),
             eleve->IsDateLibre() ? QStringLiteral("Élève libre") : N(eleve->CountUnjustifiedHalfDays()));
}

// ------------------------------------------------------------------ subject families

void AjouteFamillesMatieres(const TContexteVariables &c, QStringList &sortie, bool annuel)
{
    // Each family is numbered from 1 over its own lines: the second activity is "ACT2" even when
    // it is the fifth subject of the card. The annual figures and teachers reuse that number, so
    // adding a filter after the numbering would shift every name that follows.
    TListeVariables v(sortie);
    TBulletinEleve *b = c.Bulletin;
    const int modele = NumeroModele(b);
    const bool liste = ModeleListe(modele);
    // Both the setting and one of these models are needed before the teachers' names are put in
    // brackets behind a subject label.
    const bool forceProf = GlobalParams.FORCE_PROF && Parmi(modele, {300, 301, 302, 303, 324});
    const int annee = c.Eleve->Ecole ? c.Eleve->Ecole->AnneeScolaire : b->AnneeScolaire;
    // The source setting is compared as a whole text, accents and brackets included, so another
    // spelling of it turns the religion label below off.
    const bool siel = GlobalParams.SRCINFELEV == QStringLiteral("Siel (spécialisé)") ||
                      GlobalParams.SRCINFELEV == QStringLiteral("Siel (ordinaire)");

    // One row of the table below describes a family: the names of its variables and the rule that
    // picks its lines. An empty name switches the matching variable off, so a new family needs a
    // row and no change to the loop.
    struct Famille
    {
        QString nom;      // MAT, ACT...
        QString prof;     // teachers' variable
        QString heures;   // hours' variable, empty when none
        QString annuel;   // prefix of the annual figures, empty when none
        // A plain function pointer, so the lambdas of the table cannot capture anything; that is
        // why the list-model flag travels as an argument.
        bool (*garde)(int type, bool liste);
    };
    // Families may overlap. A type 3 line is numbered in both "MAT" and "COMPETS". In a list model
    // every line is a "MAT" and the "ACT" and "TP" families are empty, while the rows from
    // "OBGHRE" down ignore the flag, so a type 6 line then appears twice.
    const Famille familles[] = {
        {QStringLiteral("MAT"), QStringLiteral("PRO"), QStringLiteral("NBH"), QStringLiteral("M"),
         [](int t, bool l) { return l || t == 0 || t == 3 || t == 8 || t == 9; }},
        {QStringLiteral("ACT"), QStringLiteral("ACTPRO"), QStringLiteral("ACTNBH"), QStringLiteral("ACT"),
         [](int t, bool l) { return !l && t == 1; }},
        {QStringLiteral("TP"), QStringLiteral("TPPRO"), QString(), QStringLiteral("TP"),
         [](int t, bool l) { return !l && t == 2; }},
        {QStringLiteral("OBGHRE"), QStringLiteral("OBGHREPRO"), QString(), QStringLiteral("OBGHRE"),
         [](int t, bool) { return t == 6; }},
        {QStringLiteral("MATMOD"), QStringLiteral("MODPRO"), QString(), QString(), [](int t, bool) { return t == 10; }},
        {QStringLiteral("MAT2MOD"), QStringLiteral("MOD2PRO"), QString(), QString(),
         [](int t, bool) { return t == 11 || t == 12; }},
        {QStringLiteral("COMPETS"), QStringLiteral("COMPETSPRO"), QString(), QString(),
         [](int t, bool) { return t == 3; }},
        {QStringLiteral("COMPETD"), QString(), QString(), QString(), [](int t, bool) { return t == 4; }},
    };
    for (const Famille &f : familles) {
        const QList<TBulletinEleveMatiere *> lignes =
            LignesFamille(b, [&](const TBulletinEleveMatiere *l) { return f.garde(TypeMatiereClasse(l), liste); });
        const bool mat = f.nom == QLatin1String("MAT");
        const bool act = f.nom == QLatin1String("ACT");
        for (int i = 0; i < lignes.size(); ++i) {
            TBulletinEleveMatiere *l = lignes.at(i);
            const QString n = N(i + 1);
            const QString profs = Professeurs(l);
            QString libelle = l->GetLibelleMatiere();
            // Only subjects and activities get the teachers in the label, and only when there are
            // some, which avoids an empty pair of brackets.
            if (forceProf && (mat || act) && !profs.isEmpty())
                libelle += QStringLiteral(" (") + profs + QLatin1Char(')');
            Pose(v, f.nom + n, libelle);
            // Replaces the label set just above, so it must come after it. It takes all the
            // conditions at once: a school year from 2017 on, a model outside 215 to 217, a type 1
            // subject and one of the two sources. "MATREL" tells the template that the label was
            // replaced.
            if (mat && annee > 2016 && !Dans(modele, 215, 217) && TypeMatiere(l) == 1 && siel) {
                Pose(v, QStringLiteral("MAT") + n,
                     QStringLiteral("Morale - Religion (ou Philosophie et citoyenneté, si dispense)"));
                Pose(v, QStringLiteral("MATREL") + n, kUn);
            }
            if (!f.prof.isEmpty())
                Pose(v, f.prof + n, profs);
            if (!f.heures.isEmpty())
                Pose(v, f.heures + n, Nombre(l->MatiereClasse->NB_HEURE_MATIERE));
            // Types 11 and 12 share one numbering, and the "SM" flag marks the type 12 lines.
            // Their period grades are printed out of 20 in `AjouteVariablesPeriodes`, those of
            // type 11 out of 100.
            if (f.nom == QLatin1String("MAT2MOD") && TypeMatiereClasse(l) == 12)
                Pose(v, QStringLiteral("MAT2MOD") + n + QStringLiteral("SM"), kUn);
            if (f.nom == QLatin1String("COMPETS"))
                Pose(v, QStringLiteral("CS") + n + QStringLiteral("TOT"), N(l->MatiereClasse->SEUIL));
            // Annual figures need a final period and a family with a prefix. The maximum must also
            // be above zero: a subject without one prints no annual figure, and the percentage
            // below can divide by it.
            if (annuel && !f.annuel.isEmpty()) {
                const float maximum = l->GetTotalMax();
                if (maximum > 0) {
                    const QString p = f.annuel + n;
                    Pose(v, p + QStringLiteral("MAXAN"), Nombre(maximum));
                    // The total once: the percentage and the failure of a
                    // subject graded by period follow from it and the maximum.
                    std::optional<float> total;
                    try {
                        // A total that cannot be worked out raises an exception. It is caught here
                        // so that one subject does not stop the whole card: the maximum stays,
                        // while the total is removed and, outside modular subjects, the percentage
                        // and the failure too.
                        total = l->GetTotal();
                    } catch (const Exception &) {
                        total.reset();
                    }
                    Pose(v, p + QStringLiteral("TOTAN"), total ? Total(*total) : QString());
                    const bool modulaire = l->EstModulaire();
                    // Only the "MAT" family has an annual percentage. A modular subject supplies
                    // its own text; another gets it from the total: 33 out of 60 gives 100 / 60 *
                    // 33, printed "55", with three significant digits.
                    if (mat) {
                        QString pourcentage;
                        if (modulaire)
                            l->GetPourcentageAnnuelTexte(pourcentage);
                        else if (total)
                            pourcentage = EvalNumbers::FormatGeneral(100 / static_cast<double>(maximum) * *total, 3);
                        Pose(v, p + QStringLiteral("POURCAN"), pourcentage);
                    }
                    // A failure is strictly less than half: out of 60, a total of 30 passes and
                    // 29.5 fails. Doubling the total avoids a division. Modular subjects decide
                    // for themselves, since their result does not follow from total and maximum.
                    if (modulaire ? l->IsEchecAnnuel() : (total && 2 * static_cast<double>(*total) < maximum))
                        Pose(v, p + QStringLiteral("TOTANECHEC"), kUn);
                }
            }
            if (mat && Dans(modele, 500, 549)) {
                // Writes one running total, over three periods or two according to `trois`: 12 out
                // of 20 for the first subject gives "M1TOTPER123" as "12/20". It does not depend
                // on `annuel`, so these models show it during the year as well.
                const auto cumul = [&](const QString &suffixe, bool trois) {
                    float maximum = 0;
                    bool echec = false;
                    const float total = trois ? l->GetTotalTroisPeriodes(maximum, echec)
                                              : l->GetTotalDeuxPeriodes(maximum, echec);
                    // Without a maximum neither the total nor the failure is written, otherwise
                    // the card would show a fraction over zero.
                    if (maximum <= 0)
                        return;
                    Pose(v, QStringLiteral("M") + n + QStringLiteral("TOTPER") + suffixe,
                         Total(total) + QLatin1Char('/') + Total(maximum));
                    // The same strict half as for the annual total: 10 out of 20 sets no failure,
                    // 9.5 does.
                    if (2 * static_cast<double>(total) < maximum)
                        Pose(v, QStringLiteral("M") + n + QStringLiteral("ECHEC") + suffixe, kUn);
                };
                cumul(QStringLiteral("123"), true);
                cumul(QStringLiteral("12"), false);
            }
        }
    }
}

// ------------------------------------------------------------------ modules

void AjouteVariablesModules(const TContexteVariables &c, QStringList &sortie)
{
    // The white cells come first and for every calculation type, before the early return below.
    // The coloured results of the second part then replace them, so exchanging the two parts would
    // wipe the colours out.
    TListeVariables v(sortie);
    const int max = ModulesMax();
    if (GlobalParams.FaseParticulier)
        for (int i = 0; i <= 30; ++i)
            for (int j = 0; j <= max; ++j) {
                const QString base = QStringLiteral("M") + N(i) + QStringLiteral("M") + N(j);
                Pose(v, base + QStringLiteral("COLBCK"), QStringLiteral("16777215"));
                Pose(v, base + QStringLiteral("COLFNT"), QStringLiteral("0"));
            }

    TBulletinEleve *b = c.Bulletin;
    const int typeCalcul = TypeCalcul(b);
    // Only these four calculation types have modules to print; print kind 4 goes through in any
    // case.
    if (!Parmi(typeCalcul, {8, 15, 17, 18}) && c.Genre != 4)
        return;
    bool daltonien = false;
    // The health record is read only when a colour function is there to use it, for type 18 in the
    // particular school. Elsewhere the function is called with `false`.
    if (typeCalcul == 18 && GlobalParams.FaseParticulier && c.CouleurModule) {
        TSanteEleve sante(c.Eleve->ELEVE_ID);
        daltonien = sante.GetDetail()->FLG_DALTONIEN != 0;
    }
    // The numbers given here are ranks among the evaluated subjects, not among all of them. The
    // last subject block of `AjouteVariablesPeriodes` uses the same condition for its "MM" names,
    // and the two must change together.
    const QList<TBulletinEleveMatiere *> lignes = LignesFamille(b, [](const TBulletinEleveMatiere *l) {
        return l->MatiereClasse && l->MatiereClasse->IsEvaluee();
    });
    for (int i = 0; i < lignes.size(); ++i) {
        TBulletinEleveMatiere *l = lignes.at(i);
        const QString n = N(i + 1);
        // The highest module number this subject uses. Modules above it are not printed, even when
        // one is stored, and get the "HD" flag instead.
        const int seuil = l->MatiereClasse->SEUIL;
        Pose(v, QStringLiteral("MATM") + n, l->GetLibelleMatiere());
        Pose(v, QStringLiteral("PROM") + n, Professeurs(l));
        if (l->MatiereClasse->Matiere && l->MatiereClasse->Matiere->FLG_EVAL_PROGRESSIVE)
            Pose(v, QStringLiteral("MATM") + n + QStringLiteral("EP"), kUn);
        QString pourcentageAnnuel;
        l->GetPourcentageAnnuelTexte(pourcentageAnnuel);
        Pose(v, QStringLiteral("MATM") + n + QStringLiteral("PRCAN"), pourcentageAnnuel);
        if (l->IsEchecAnnuel())
            Pose(v, QStringLiteral("MATM") + n + QStringLiteral("ECHEC"), kUn);
        TBulletinEleveMatiereModules *modules = l->GetModules();
        // Module 0 is a real entry and is printed like the others. A number without a stored
        // module gives a null pointer and sets no result, but still goes through the "HD" test at
        // the end.
        for (int m = 0; m <= max; ++m) {
            const QString base = QStringLiteral("M") + n + QStringLiteral("M") + N(m);
            const TBulletinEleveMatiereModule *module = modules->GetByNum(m);
            if (module && m <= seuil) {
                const QString pourcentage = module->POURCENTAGE.trimmed();
                double valeur = 0;
                const bool nombre = EvalNumbers::ReadNumber(pourcentage, &valeur, true);
                // Three cases: a real result is printed according to its kind, a "no grade" code
                // prints "NC", and an empty text sets no "PC" at all.
                if (!pourcentage.isEmpty() && !CodeSansCote(pourcentage)) {
                    const QString haut = pourcentage.toUpper();
                    // The list stays empty for calculation type 8, so everything there is treated
                    // as a number or a letter further down.
                    QStringList codes;
                    if (typeCalcul == 15)
                        codes = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                 QStringLiteral("E")};
                    else if (typeCalcul == 17)
                        codes = {QStringLiteral("V"), QStringLiteral("NV"), QStringLiteral("ECV")};
                    else if (typeCalcul == 18)
                        codes = {QStringLiteral("V"), QStringLiteral("J"), QStringLiteral("O"), QStringLiteral("B"),
                                 QStringLiteral("A"), QStringLiteral("NC")};
                    // The comparison is made in capitals, but the text is printed as it was
                    // entered. For types 15 and 17 the module itself says whether the code is a
                    // failure.
                    if (codes.contains(haut)) {
                        Pose(v, base + QStringLiteral("PC"), pourcentage);
                        if ((typeCalcul == 15 || typeCalcul == 17) && module->IsEchec())
                            Pose(v, base + QStringLiteral("ECHEC"), kUn);
                        // Type 18 adds the text of the evaluations under "DT" and, with a colour
                        // function, the font and background colours, which replace the white cell
                        // set at the start.
                        if (typeCalcul == 18) {
                            QString evaluations;
                            module->GetEvaluationsTexte(evaluations);
                            Pose(v, base + QStringLiteral("DT"), evaluations);
                            if (c.CouleurModule) {
                                Pose(v, base + QStringLiteral("COLFNT"), N(c.CouleurModule(pourcentage, daltonien, false)));
                                Pose(v, base + QStringLiteral("COLBCK"), N(c.CouleurModule(pourcentage, daltonien, true)));
                            }
                        }
                    } else if (nombre || !c.CodesLettres) {
                        // A number always prints with its sign and its band: "65" gives "65%" and
                        // "BIL" "2". A text that is not a number is printed only when the letter
                        // switch is on; without it the variable is removed.
                        if (nombre) {
                            Pose(v, base + QStringLiteral("PC"), pourcentage + QLatin1Char('%'));
                            Pose(v, base + QStringLiteral("BIL"), Tranche(valeur));
                        } else {
                            Pose(v, base + QStringLiteral("PC"), QString());
                        }
                    } else {
                        Pose(v, base + QStringLiteral("PC"), pourcentage);
                        // The position in "ABCD" gives the colour number: "B" is at 1 and sets
                        // "COLOR" to 2. The length test is needed because a text such as "BC"
                        // would also be found inside the string.
                        const int lettre = QStringLiteral("ABCD").indexOf(haut);
                        if (haut.size() == 1 && lettre >= 0)
                            Pose(v, base + QStringLiteral("COLOR"), N(lettre + 1));
                    }
                } else if (!pourcentage.isEmpty()) {
                    // All the codes of `CodeSansCote` come out alike: "-", "M" and "N.C." each
                    // print "NC".
                    Pose(v, base + QStringLiteral("PC"), QStringLiteral("NC"));
                }
                // The daily work is printed as a band, not as a figure: 72 gives "1". A "no grade"
                // code prints "NC", and a text that is not a number removes the variable.
                const QString journalier = module->TRAVAIL_JOURNALIER.trimmed();
                if (!journalier.isEmpty()) {
                    double tj = 0;
                    if (CodeSansCote(journalier))
                        Pose(v, base + QStringLiteral("TJ"), QStringLiteral("NC"));
                    else if (EvalNumbers::ReadNumber(journalier, &tj, true))
                        Pose(v, base + QStringLiteral("TJ"), Tranche(tj));
                    else
                        Pose(v, base + QStringLiteral("TJ"), QString());
                } else if (!pourcentage.isEmpty()) {
                    // Reached only when there is no daily work but a result. The date prints as
                    // the first word of the month-and-year text followed by the year on two
                    // digits, a 7 being padded to "07". A zero value means that no date was
                    // entered.
                    if (!GlobalParams.FaseParticulier && module->DATE_OBT.Value() != 0) {
                        const QString mois = FormatMonthYear(module->DATE_OBT).section(QLatin1Char(' '), 0, 0);
                        Pose(v, base + QStringLiteral("DT"),
                             mois + QLatin1Char(' ') +
                                 QStringLiteral("%1").arg(YearTwoDigits(module->DATE_OBT), 2, 10, QLatin1Char('0')));
                    }
                    // A number under 50 is a failure and takes the date away again, so this must
                    // stay after the lines that set it. At exactly 50 the date remains.
                    if (nombre && valeur < 50) {
                        Pose(v, base + QStringLiteral("ECHEC"), kUn);
                        Pose(v, base + QStringLiteral("DT"), QString());
                    }
                }
            }
            // Marks the cells beyond the subject's last module. With a threshold of 4 and a
            // maximum of 12, the flags run from "M1M5HD" to "M1M13HD", one cell past the maximum
            // because of the + 1.
            if (m + 1 > seuil)
                Pose(v, QStringLiteral("M") + n + QStringLiteral("M") + N(m + 1) + QStringLiteral("HD"), kUn);
        }
    }
}

// ------------------------------------------------------------------ integrated tests

void AjouteMatieresEpreuvesIntegrees(const TContexteVariables &c, QStringList &sortie)
{
    // Numbers the integrated-test subjects in two passes that share one counter: first those of
    // the previous classes, then those of the card. The second pass goes on where the first
    // stopped, so no "EIMAT" name is used twice.
    TListeVariables v(sortie);
    QList<QPair<QString, TMatiere *>> propre;
    // The reference leads either to the caller's list or to the local one, and the rest of the
    // method need not know which. A caller's list is added to, not cleared, so it should arrive
    // empty for each pupil.
    QList<QPair<QString, TMatiere *>> &liste = c.MatieresEpreuves ? *c.MatieresEpreuves : propre;
    const int modele = NumeroModele(c.Bulletin);
    const int niveau = NiveauClasse(c.Eleve);
    // Subjects are compared by address, not by label: the same subject shown under two labels is
    // still recognised, and two subjects with one label stay apart.
    const auto deja = [&liste](const TMatiere *m) {
        for (const auto &p : liste)
            if (p.second == m)
                return true;
        return false;
    };
    int n = 0;
    // The previous classes are read only at the level these models need, 6 for the list and 4 for
    // model 330. Elsewhere the card's own lines are enough.
    if ((Parmi(modele, {27, 28, 59, 60, 71, 72, 76, 306, 312, 322, 329, 341, 361}) && niveau == 6) ||
        (modele == 330 && niveau == 4)) {
        TGrille *grille = c.Eleve->GetGrille();
        // A pupil without a grid gives a null list here, and the loop condition then skips the
        // whole pass.
        TMatieresClasse *precedentes = grille ? grille->GetMatieresClassePrecedentes() : nullptr;
        for (int i = 0; precedentes && i < precedentes->Count(); ++i) {
            TMatiereClasse *mc = precedentes->GetItem(i);
            // The previous classes' subjects do not go through `LignesFamille`, so types 10 and 12
            // have to be left out here by hand.
            if (!mc->TYPE_EI || !mc->Matiere || mc->Matiere->TYPE_MATIERE == 10 || mc->Matiere->TYPE_MATIERE == 12)
                continue;
            Pose(v, QStringLiteral("EIMAT") + N(++n), mc->GetDisplayName());
            liste.append({mc->GetDisplayName(), mc->Matiere});
        }
    }
    const QList<TBulletinEleveMatiere *> lignes = LignesFamille(
        c.Bulletin, [](const TBulletinEleveMatiere *l) { return l->MatiereClasse && l->MatiereClasse->TYPE_EI; });
    for (TBulletinEleveMatiere *l : lignes) {
        TMatiere *matiere = l->MatiereClasse->Matiere;
        // A subject already listed from a previous class is skipped before the counter moves, so
        // the numbers keep no gap. Its label stays the one of the previous class.
        if (!matiere || deja(matiere))
            continue;
        Pose(v, QStringLiteral("EIMAT") + N(++n), l->GetLibelleMatiere());
        liste.append({l->GetLibelleMatiere(), matiere});
    }
}

// ------------------------------------------------------------------ periods

namespace {

// The certifying tests of a "M" or "ACT" line (one particular school only).
void EpreuvesCertificatives(TEleve *eleve, TBulletinEleveMatiere *l, bool activite, int g, TListeVariables &v,
                            QString &remarques)
{
    // `g` is the number the caller gives this line among those that have tests. The remarks are
    // added to `remarques`, which gathers all the subjects of the period, one line for each
    // remark.
    TEpreuvesCertificatives *epreuves = eleve->GetEpreuvesCertificatives();
    if (!epreuves)
        return;
    const int matiere = MatiereId(l);
    const QString p = (activite ? QStringLiteral("EPACT") : QStringLiteral("EPMAT")) + N(g);
    const QString libelle = l->GetLibelleMatiere();
    Pose(v, p, libelle);
    Pose(v, activite ? QStringLiteral("EPACTPRO") + N(g) : QStringLiteral("EPPRO") + N(g), Professeurs(l));
    // Tests are numbered 1 to 9, and number 0 is kept for the final result read after the loop. A
    // missing test leaves a gap: with tests 1 and 3 only, "EPMAT1P1" and "EPMAT1P3" are set.
    for (int k = 1; k <= 9; ++k) {
        const TEpreuveCertificative *e = epreuves->Find(matiere, k);
        if (!e)
            continue;
        Pose(v, p + QStringLiteral("P") + N(k), e->RESULTAT);
        Pose(v, p + QStringLiteral("P") + N(k) + QStringLiteral("STAT"), StatutEpreuve(e->RESULTAT, activite));
        if (!EstBlanc(e->REMARQUE))
            remarques += libelle + QStringLiteral(" (Epreuve ") + N(k) + QStringLiteral(") : ") + e->REMARQUE +
                         QStringLiteral("\r\n");
    }
    if (const TEpreuveCertificative *e = epreuves->Find(matiere, 0)) {
        Pose(v, p + QStringLiteral("RESULTAT"), e->RESULTAT);
        // The final result is judged with the subject rule even on an activity, so "VJ" counts as
        // a success here although it gives an activity's single test no status.
        Pose(v, p + QStringLiteral("RESULTATSTAT"), StatutEpreuve(e->RESULTAT, false));
        if (!EstBlanc(e->REMARQUE))
            remarques += libelle + QStringLiteral(" (Résultat final) : ") + e->REMARQUE + QStringLiteral("\r\n");
    }
}

// The status of a type 9 period: "V" gives "1", "NV" gives "0", and "ECA" gives "2" if the caller
// allows it. Any other text gives an empty status, so the variable is removed.
QString Statut(const QString &cote, bool eca)
{
    const QString c = cote.trimmed().toUpper();
    if (c == QLatin1String("V"))
        return QStringLiteral("1");
    if (c == QLatin1String("NV"))
        return QStringLiteral("0");
    if (eca && c == QLatin1String("ECA"))
        return QStringLiteral("2");
    return QString();
}

} // namespace

// Walks through the periods in card order. Names ending in a period number keep one value per
// period; names without one, such as "REMTITULAIRE" or "LibellePeriode", are set at the last
// graded period only. The remark texts are gathered while the subject lines are read, so the
// blocks writing them have to come afterwards.
void AjouteVariablesPeriodes(const TContexteVariables &c, QStringList &sortie, bool annuel)
{
    TListeVariables v(sortie);
    TEleve *eleve = c.Eleve;
    TBulletinEleve *b = c.Bulletin;
    const int modele = NumeroModele(b);
    const int typeCalcul = TypeCalcul(b);
    const bool liste = ModeleListe(modele);
    // The two flags differ for activities. A list model puts every line under "M" and leaves "ACT"
    // and "TP" empty; the six extra models also put every line under "M" but still print the
    // activities a second time under "ACT".
    const bool listeM = liste || Parmi(modele, {802, 805, 806, 807, 809, 811});
    const bool imprimeTitulaire = GlobalParams.IMP_TITUL;
    const tEtudeEleve etude = eleve->GetEtude();

    // The decision and its failure flag appear only on an annual card. The strict comparison means
    // that a percentage of exactly 50 is no failure.
    if (annuel) {
        const float pourcentage = b->GetPourcentageAnnuel();
        Pose(v, QStringLiteral("POURCENTTOTAN"), PourcentageLarge(pourcentage));
        if (pourcentage < 50)
            Pose(v, QStringLiteral("POURCENTTOTANECHEC"), kUn);
        const QString debut =
            QStringLiteral("Le conseil de classe décide que ") + eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM;
        // The result type picks the sentence: 1 passed, 2 passed with restrictions, 3 postponed, 4
        // not passed. Only 2 and 3 also fill "AJOURNE", with the restrictions or with the
        // postponed subjects. Any other value prints no sentence.
        switch (etude.TYPE_RESULTAT) {
        case 1:
            Pose(v, QStringLiteral("REUSSITE"), debut + QStringLiteral(" a terminé l'année avec fruit (attestation d'orientation A)"));
            break;
        case 2:
            Pose(v, QStringLiteral("REUSSITE"),
                 debut + QStringLiteral(" est admis(e) dans la classe supérieure sauf pour le(s) type(s) "
                                        "d'enseignement(s) suivant:"));
            Pose(v, QStringLiteral("AJOURNE"), etude.RESTRICTIONS);
            break;
        case 4:
            Pose(v, QStringLiteral("REUSSITE"),
                 debut + QStringLiteral(" n'a pas terminé l'année avec fruit (attestation d'orientation C)"));
            break;
        case 3: {
            Pose(v, QStringLiteral("REUSSITE"),
                 debut + QStringLiteral(" est ajourné(e) et doit, pour être admis(e) dans la classe supérieure, "
                                        "réussir, en septembre, un examen portant sur les compétences essentielles "
                                        "dans la (les) discipline(s) suivantes(s) :"));
            QStringList ajournees;
            // The postponement is read on the lines of the first period, the only one
            // `LignesFamille` looks at, so the mark has to be on that line to be listed.
            for (TBulletinEleveMatiere *l : LignesFamille(b, [](const TBulletinEleveMatiere *x) { return x->AJOURNE; }))
                ajournees << l->GetLibelleMatiere();
            Pose(v, QStringLiteral("AJOURNE"), ajournees.join(QStringLiteral(", ")));
            break;
        }
        default:
            break;
        }
    } else if (Dans(modele, 201, 299) || GlobalParams.POURC_PRT == 2) {
        // During the year these models, or the setting at 2, still show the overall percentage,
        // but without a failure flag or a decision.
        Pose(v, QStringLiteral("POURCENTTOTAN"), PourcentageLarge(b->GetPourcentageAnnuel()));
    }

    // This is a period number, not a position in the list, hence the search by number. When no
    // period has it, the end date stays at its default and the blocks for the last graded period
    // do not run.
    const int derniere = b->GetDernierePeriodeRemplie();
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    const TBulletinElevePeriode *periodeDerniere = periodes->FindPeriode(derniere);
    const TDateTime finDerniere = periodeDerniere ? periodeDerniere->GetDateFin() : TDateTime();
    TAbsences *absences = Absences(eleve);
    // Done once for the whole card, ahead of the counts made period by period below.
    // `RemplitVariablesBulletin` calls the matching `LibereAbsences` when the card is complete.
    if (absences && periodes->Count() > 0)
        PrechargeAbsencesCarte(absences, b);
    const bool epreuves = EcoleEpreuvesCertificatives();
    const bool stages = Parmi(modele, {510, 511, 513, 514, 520, 521, 523, 524, 526, 527, 528, 1003, 1004, 1006, 1007,
                                       1009, 1010});
    const TDateTime aujourdhui = Clock::Today();

    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        const int typePeriode = periode->GetTypePeriode();
        // `j` is the position in the list, so a first-year card of this model keeps its first four
        // periods whatever their numbers are.
        if (modele == 103 && c.Genre == 0 && NiveauClasse(eleve) == 1 && j > 3)
            continue;
        if (modele == 302 && typePeriode == 4)
            continue;
        // The names are built on the stored period number and not on the loop position, so
        // skipping a period does not renumber the next ones.
        const int p = periode->PERIODE_NUM;
        const QString sp = N(p);
        const bool estDerniere = p == derniere;
        const QString commentaire = periode->GetCommentaireTitulaire();
        // Three texts that start empty for each period: all the subjects' remarks, those of
        // activities and type 6 lines only, and those of the certifying tests.
        QString remMatieres, remAutres, remEpreuves;

        // 1. The period itself.
        Pose(v, QStringLiteral("P") + sp + QStringLiteral("CM"), Maximum(periode->GetCoteTotale()));
        Pose(v, QStringLiteral("P") + sp + QStringLiteral("CC"), Maximum(periode->GetCoteComportementMax()));
        Pose(v, QStringLiteral("COTEDUP") + sp, periode->GetCoteEducateur());
        Pose(v, QStringLiteral("REMP") + sp, periode->REMARQUES_EDUCATEUR);
        Pose(v, QStringLiteral("DATEP") + sp, FormatDateShort(periode->GetDateFin()));
        QString pourcentage;
        periode->GetPourcentageTexte(pourcentage);
        Pose(v, QStringLiteral("POURCENTP") + sp, pourcentage);
        // Takes back the two maxima set a few lines above, so it must stay after them.
        if (modele == 100 && typePeriode == 6) {
            Pose(v, QStringLiteral("P") + sp + QStringLiteral("CM"), QString());
            Pose(v, QStringLiteral("P") + sp + QStringLiteral("CC"), QString());
        }
        if (!EstBlanc(periode->ENGAGEMENT))
            Pose(v, QStringLiteral("ENGAGEMENTP") + sp, QStringLiteral("Engagement : ") + periode->ENGAGEMENT);
        if (GlobalParams.COTE_EDU > 0)
            Pose(v, QStringLiteral("MAXCOTEDUP") + sp, QLatin1Char('/') + N(GlobalParams.COTE_EDU));
        double valeurPourcentage = 0;
        // The percent sign is cut off before the reading: "48%" is read as 48 and sets the
        // failure, "50%" does not. A text without the sign is read whole, and one that is not a
        // number sets nothing.
        if (EvalNumbers::ReadNumber(pourcentage.chopped(pourcentage.endsWith(QLatin1Char('%')) ? 1 : 0),
                                    &valeurPourcentage) &&
            valeurPourcentage < 50)
            Pose(v, QStringLiteral("POURCENTP") + sp + QStringLiteral("ECHEC"), kUn);
        if ((modele == 306 || modele == 361) && !EstBlanc(commentaire))
            Pose(v, QStringLiteral("REMTITULAIRE") + sp, QStringLiteral("Commentaires du titulaire : ") + commentaire);

        // 2. The last graded period.
        if (estDerniere) {
            // Without a class, or without a message for this period, the pointer is null and the
            // empty text removes "COMMCLASSE".
            const TBulletinClasseCommunication *communication =
                eleve->Classe ? eleve->Classe->GetCommunicationBulletin(p) : nullptr;
            Pose(v, QStringLiteral("COMMCLASSE"), communication ? communication->Communication : QString());
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
            Pose(v, QStringLiteral("REMTITULAIRE"), commentaire);
            Pose(v, QStringLiteral("REMEDUCATEUR"), periode->REMARQUES_EDUCATEUR);
            // A type 5 period replaces the commitment text already in the list, while the other
            // types go through `Prolonge`.
            if (!EstBlanc(periode->ENGAGEMENT)) {
                const QString entree = EntreeDatee(periode->GetDateFin(), periode->ENGAGEMENT);
                if (typePeriode == 5)
                    Pose(v, QStringLiteral("ENGAGEMENT"), entree);
                else
                    Prolonge(v, QStringLiteral("ENGAGEMENT"), entree);
            }
        }

        // 3. Absences.
        const bool absencesPeriode =
            Dans(modele, 800, 812) ? periode->GetDateFin().Value() < aujourdhui.Value()
                                   : (p <= derniere && periode->GetDateFin().Value() <= finDerniere.Value());
        // For models 800 to 812 a period counts once it has ended before today. For the others it
        // must not come after the last graded period, by its number and by its end date. A period
        // left out has no absence variable, which differs from a printed "0".
        if (absences && absencesPeriode) {
            const TDateTime debut = periode->GetDateDebut();
            const TDateTime fin = periode->GetDateFin();
            const int justifiees = absences->CountHalfDaysJustified(debut, fin);
            const int injustifiees = absences->CountHalfDaysUnjustified(debut, fin);
            Pose(v, QStringLiteral("ABSJUSP") + sp, N(justifiees));
            Pose(v, QStringLiteral("ABSNJUSP") + sp, N(injustifiees));
            // The total is the sum of the two counts just made, not a third query, so the printed
            // figures agree: 3 justified and 2 unjustified give 5.
            Pose(v, QStringLiteral("ABSTOTP") + sp, N(justifiees + injustifiees));
            Pose(v, QStringLiteral("RETP") + sp, N(absences->CountLateArrivals(debut, fin)));
            if (Dans(modele, 201, 299))
                Pose(v, QStringLiteral("ABSNRECP") + sp, N(absences->CountHalfDaysInvalid(debut, fin)));
            if (Dans(modele, 1000, 1020))
                Pose(v, QStringLiteral("ABSJUSCODEMP") + sp,
                     N(absences->CountHalfDaysMedical(debut, fin)));
        }

        // 4. Subject lines, family by family.
        for (const bool activite : {false, true}) {
            // The same body serves both families: the first turn writes the subjects under "M",
            // the second the activities under "ACT", each numbered from 1.
            const QString x = activite ? QStringLiteral("ACT") : QStringLiteral("M");
            const QList<TBulletinEleveMatiere *> lignes =
                LignesPeriode(periode, [&](const TBulletinEleveMatiere *l) {
                    // Types 0, 3, 8 and 9 are those of the "MAT" row in `AjouteFamillesMatieres`,
                    // and type 1 that of its "ACT" row. A type changed in one place must be
                    // changed in the other, or grades will stand beside the wrong label.
                    const int t = TypeMatiereClasse(l);
                    return activite ? (!liste && t == 1) : (listeM || t == 0 || t == 3 || t == 8 || t == 9);
                });
            // Counts only the lines that have certifying tests, so their numbers have no gaps. It
            // starts again for each family and each period.
            int g = 0;
            for (int i = 0; i < lignes.size(); ++i) {
                TBulletinEleveMatiere *l = lignes.at(i);
                const QString base = x + N(i + 1) + QStringLiteral("P") + sp;
                QString cote = Cote(l);
                // On this model the grade of a type 6 period shows only for print kind 3. Emptying
                // it first does not trigger the "Non" below, which applies to type 5 periods only.
                if (modele == 100 && typePeriode == 6 && c.Genre != 3)
                    cote.clear();
                // These models spell the letters out: "O" prints "Oui" and "N" prints "Non". An
                // empty grade also becomes "Non", but only in a type 5 period that is the last
                // graded one, so an earlier period stays blank.
                if (modele == 100 || modele == 103) {
                    if (cote == QLatin1String("O"))
                        cote = QStringLiteral("Oui");
                    else if (cote == QLatin1String("N"))
                        cote = QStringLiteral("Non");
                    else if (cote.isEmpty() && typePeriode == 5 && estDerniere)
                        cote = QStringLiteral("Non");
                }
                Pose(v, base + QStringLiteral("CM"), cote);
                if (l->IsEchec())
                    Pose(v, base + QStringLiteral("CMEchec"), kUn);
                Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                if (l->IsEchecComportement())
                    Pose(v, base + QStringLiteral("CPEchec"), kUn);
                Pose(v, base + QStringLiteral("AT"), l->COTE_AT);
                if (l->IsEchecAT())
                    Pose(v, base + QStringLiteral("ATEchec"), kUn);
                // The status is read from the stored grade and not from `cote`, which may have
                // been emptied or spelled out above.
                if (typePeriode == 9) {
                    Pose(v, base + QStringLiteral("CMSTAT"), Statut(l->COTE, true));
                    Pose(v, base + QStringLiteral("CPSTAT"), Statut(l->COTE_COMPORTEMENT, true));
                }
                // Subject types 7, 8 and 9 become "CEB1", "CEB2" and "CEB3". The "P4" in the name
                // is fixed: the template finds the result there whatever the number of the type 6
                // period.
                if (Parmi(modele, {101, 104, 302}) && typePeriode == 6) {
                    const int kind = TypeMatiere(l);
                    if (kind >= 7 && kind <= 9) {
                        const QString ceb = QStringLiteral("CEB") + N(kind - 6) + QStringLiteral("P4CM");
                        Pose(v, ceb, Cote(l));
                        if (l->IsEchec())
                            Pose(v, ceb + QStringLiteral("ECHEC"), kUn);
                    }
                }
                // The third grade is printed beside the first one: for subjects and activities in
                // type 11, for subjects alone in type 12, whose activities are handled next.
                if (typeCalcul == 11 || (typeCalcul == 12 && !activite)) {
                    QString cote3;
                    l->GetCote3Formatee(cote3);
                    Pose(v, base + QStringLiteral("EV"), cote3);
                    if (l->IsEchecCote3())
                        Pose(v, base + QStringLiteral("EVEchec"), kUn);
                }
                // A type 12 activity has the third grade in place of the first: "CM" is removed
                // again, and its failure variable becomes "2" whatever was set before. This has to
                // follow the general lines above.
                if (typeCalcul == 12 && activite) {
                    Pose(v, base + QStringLiteral("CM"), QString());
                    Pose(v, base + QStringLiteral("CMEchec"), QStringLiteral("2"));
                    QString cote3;
                    l->GetCote3Formatee(cote3);
                    Pose(v, base + QStringLiteral("EV"), cote3);
                    if (l->IsEchecCote3())
                        Pose(v, base + QStringLiteral("EVEchec"), kUn);
                }
                // Compares the retained grade of period 3 with the percentage of period 2 for the
                // same subject. The failure is set when the first is lower: 55 after 60 sets it,
                // 60 after 60 does not. Both texts must be numbers, so a missing period 2 line has
                // nothing to compare.
                if (typeCalcul == 6 && p == 3) {
                    QString retenue;
                    l->GetCoteRetenue(retenue);
                    const QString px = x + N(i + 1) + QStringLiteral("PX");
                    Pose(v, px + QStringLiteral("CM"), retenue);
                    QString pourcentage2;
                    TBulletinElevePeriode *deuxieme = periodes->FindPeriode(2);
                    const TBulletinEleveMatiere *l2 =
                        deuxieme ? deuxieme->GetMatieres()->GetByMatiere(MatiereId(l)) : nullptr;
                    if (l2)
                        l2->GetPourcentagePeriode(pourcentage2);
                    double r = 0, p2 = 0;
                    if (EvalNumbers::ReadNumber(retenue, &r) && EvalNumbers::ReadNumber(pourcentage2, &p2) && r < p2)
                        Pose(v, px + QStringLiteral("CMEchec"), kUn);
                }
                // Every remark goes into the general text; those of activities go into the second
                // text as well, which feeds "REMMATOBGP".
                if (!EstBlanc(l->GetRemarques())) {
                    remMatieres += LigneRemarque(l);
                    if (activite)
                        remAutres += LigneRemarque(l);
                }
                if (!activite) {
                    const QString mn = QStringLiteral("M") + N(i + 1);
                    if (typeCalcul == 13) {
                        Pose(v, base + QStringLiteral("CS"), l->COTE_AT);
                        if (l->IsEchecAT())
                            Pose(v, base + QStringLiteral("CSEchec"), kUn);
                    }
                    if (Dans(modele, 500, 549)) {
                        // Reads the variable back from the list, so it sees the grade as finally
                        // written after all the rewriting above. Only a number is copied to the
                        // total; a letter or a missing grade removes it.
                        const QString valeur = Lit(v, base + QStringLiteral("CM"));
                        Pose(v, mn + QStringLiteral("TOTP") + sp, EvalNumbers::IsNumber(valeur) ? valeur : QString());
                    }
                    if (Dans(modele, 201, 299) && estDerniere) {
                        if (!EstBlanc(l->GetRemarques()))
                            Pose(v, QStringLiteral("REMMAT") + N(i + 1), l->GetRemarques().trimmed());
                        if (!AnneePassee(eleve))
                            Pose(v, QStringLiteral("COMMECOLE"), GlobalParams.COMM_BULLE);
                        Pose(v, QStringLiteral("NomPeriode"), periode->GetLibelle());
                        Pose(v, QStringLiteral("RemEducateur"), periode->REMARQUES_EDUCATEUR);
                        Pose(v, QStringLiteral("RemTitulaire"), commentaire);
                    }
                }
                // The counter moves only when the line does have a test, since the call is not
                // evaluated otherwise. This keeps "EPMAT1", "EPMAT2" and so on without gaps.
                if (epreuves && eleve->IsEpreuveCertificativeExiste(MatiereId(l)))
                    EpreuvesCertificatives(eleve, l, activite, ++g, v, remEpreuves);
            }
        }
        {
            const auto lignes = LignesPeriode(periode, [](const TBulletinEleveMatiere *l) {
                return TypeMatiereClasse(l) == 6;
            });
            for (int i = 0; i < lignes.size(); ++i) {
                const TBulletinEleveMatiere *l = lignes.at(i);
                const QString base = QStringLiteral("OBGHRE") + N(i + 1) + QStringLiteral("P") + sp;
                Pose(v, base + QStringLiteral("CM"), Cote(l));
                if (l->IsEchec())
                    Pose(v, base + QStringLiteral("CMEchec"), kUn);
                Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                if (l->IsEchecComportement())
                    Pose(v, base + QStringLiteral("CPEchec"), kUn);
                // Type 6 remarks enter both gathered texts, like those of activities, and are also
                // printed beside the line under "COM".
                if (!EstBlanc(l->GetRemarques())) {
                    remMatieres += LigneRemarque(l);
                    remAutres += LigneRemarque(l);
                    Pose(v, base + QStringLiteral("COM"), l->GetRemarques());
                }
            }
        }
        {
            const auto lignes = LignesPeriode(periode, [](const TBulletinEleveMatiere *l) {
                return TypeMatiereClasse(l) == 10;
            });
            for (int i = 0; i < lignes.size(); ++i) {
                // The " / 100" is added only to a grade that exists; otherwise the card would show
                // a lone denominator.
                const QString cote = Cote(lignes.at(i));
                Pose(v, QStringLiteral("MATMOD") + N(i + 1) + QStringLiteral("P") + sp + QStringLiteral("CM"),
                     cote.isEmpty() ? QString() : cote + QStringLiteral(" / 100"));
            }
        }
        {
            const auto lignes = LignesPeriode(periode, [](const TBulletinEleveMatiere *l) {
                return TypeMatiereClasse(l) == 11 || TypeMatiereClasse(l) == 12;
            });
            for (int i = 0; i < lignes.size(); ++i) {
                const TBulletinEleveMatiere *l = lignes.at(i);
                const QString cote = Cote(l);
                QString texte;
                if (!cote.isEmpty()) {
                    // Type 11 keeps its grade out of 100. Type 12 is brought to 20 by multiplying
                    // by 0.2: 65 prints "13 / 20" and 67 prints "13.4 / 20", subject to the number
                    // format. A grade that is not a number keeps its text before the " / 20".
                    if (TypeMatiereClasse(l) == 11) {
                        texte = cote + QStringLiteral(" / 100");
                    } else {
                        double valeur = 0;
                        texte = (EvalNumbers::ReadNumber(cote, &valeur) ? EvalNumbers::FormatGeneral(valeur * 0.2, 3)
                                                                        : cote) +
                                QStringLiteral(" / 20");
                    }
                }
                Pose(v, QStringLiteral("MAT2MOD") + N(i + 1) + QStringLiteral("P") + sp + QStringLiteral("CM"), texte);
            }
        }
        // In a list model these lines are already printed under "M", so the "TP" names are left
        // out. Their remarks enter the general text only, not the one for activities.
        if (!liste) {
            const auto lignes = LignesPeriode(periode, [](const TBulletinEleveMatiere *l) {
                return TypeMatiereClasse(l) == 2;
            });
            for (int i = 0; i < lignes.size(); ++i) {
                const TBulletinEleveMatiere *l = lignes.at(i);
                const QString base = QStringLiteral("TP") + N(i + 1) + QStringLiteral("P") + sp;
                Pose(v, base + QStringLiteral("CM"), Cote(l));
                if (l->IsEchec())
                    Pose(v, base + QStringLiteral("CMEchec"), kUn);
                Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                if (!EstBlanc(l->GetRemarques()))
                    remMatieres += LigneRemarque(l);
            }
        }
        {
            // The same condition as in `AjouteVariablesModules`, so "MM2P1CP" is the behaviour
            // grade of the subject labelled "MATM2".
            const auto lignes = LignesPeriode(periode, [](const TBulletinEleveMatiere *l) {
                return l->MatiereClasse && l->MatiereClasse->IsEvaluee();
            });
            for (int i = 0; i < lignes.size(); ++i) {
                const TBulletinEleveMatiere *l = lignes.at(i);
                Pose(v, QStringLiteral("MM") + N(i + 1) + QStringLiteral("P") + sp + QStringLiteral("CP"),
                     l->COTE_COMPORTEMENT);
                // The templates test this name, without the second M.
                if (l->IsEchecComportement())
                    Pose(v, QStringLiteral("M") + N(i + 1) + QStringLiteral("P") + sp + QStringLiteral("CPEchec"), kUn);
            }
        }

        // 5. Remarks of the last graded period.
        if (estDerniere) {
            // Written before the titular's comment is merged below, so these variables hold the
            // subject remarks alone.
            Pose(v, QStringLiteral("REMMATOBGP"), remAutres);
            Pose(v, QStringLiteral("REMMATFCP"), remMatieres);
            Pose(v, QStringLiteral("REMEPREUVEFCP"), remEpreuves);
            Pose(v, QStringLiteral("LibellePeriode"), periode->GetLibelle());
        }

        // 6. The titular comment.
        const QString remAvantTitulaire = remMatieres;
        // With this setting on the report card itself, the titular's comment takes the place of
        // the subject remarks, and a blank comment leaves "REMMATP" empty. In the other cases it
        // is added after them. The text kept just before is untouched and goes to "REMOBGP".
        if (imprimeTitulaire && c.Genre == 0) {
            if (EstBlanc(commentaire))
                remMatieres.clear();
            else
                remMatieres = Dans(modele, 500, 549) ? commentaire
                                                      : QStringLiteral("Commentaires du titulaire : ") + commentaire;
        } else if (!EstBlanc(commentaire)) {
            remMatieres += QStringLiteral("Commentaires du titulaire : ") + commentaire;
        }
        // Gathers the dated comments of all the periods read under one name, in card order. Model
        // 326 leaves its period 4 out.
        if (!commentaire.isEmpty() && !(modele == 326 && p == 4))
            Prolonge(v, QStringLiteral("ALLCOMMENTAIRESDATES"), EntreeDatee(periode->GetDateFin(), commentaire));
        if (!periode->REMARQUES_EDUCATEUR.isEmpty())
            Prolonge(v, QStringLiteral("ALLCOMMENTAIRESEDUC"),
                     EntreeDatee(periode->GetDateFin(), periode->REMARQUES_EDUCATEUR));

        // 7. Internship and qualification evaluations.
        if (stages) {
            TEvaluationsStages *evaluations = eleve->GetEvaluationsStages();
            // A missing evaluation is written as an empty text, which clears any value already
            // present under that name.
            for (int k = 1; k <= 7; ++k) {
                const TEvaluationStage *e = evaluations->Find(p, k);
                Pose(v, QStringLiteral("P") + sp + QStringLiteral("ES") + N(k), e ? e->COTE : QString());
            }
            TEvaluationsQualifications *qualifications = eleve->GetEvaluationsQualifications();
            // These eight results do not depend on the period, so each turn of the loop writes the
            // same values again. The final one is the remediation grade when there is one, and the
            // first grade otherwise.
            for (int u = 1; u <= 8; ++u) {
                const TEvaluationQualification *e = qualifications->FindByNum(u);
                const QString cote = e ? e->COTE : QString();
                const QString remediation = e ? e->COTE_REMEDIATION : QString();
                Pose(v, QStringLiteral("EIRESU") + N(u), cote);
                Pose(v, QStringLiteral("EIRESU") + N(u) + QStringLiteral("B"), remediation);
                Pose(v, QStringLiteral("EIRESUFIN") + N(u), remediation.isEmpty() ? cote : remediation);
            }
        }

        // 8. The period's remark variables.
        Pose(v, QStringLiteral("REMMATP") + sp, remMatieres);
        // "REMMATP" carries the text after the titular's comment was merged or put in its place,
        // and "REMOBGP" the subject remarks as they stood before.
        Pose(v, QStringLiteral("REMP") + sp, periode->REMARQUES_EDUCATEUR);
        Pose(v, QStringLiteral("REMOBGP") + sp, remAvantTitulaire);
    }
}

// ------------------------------------------------------------------ the fillers

bool ModeleQualification(int modele)
{
    // Used by the alternative fillers. It shares no model with `ModeleAnneesFormation`, so the
    // order of those two fillers does not change which one is chosen.
    return Parmi(modele, {74, 341, 350, 351, 804, 806}) || Dans(modele, 320, 323) || Dans(modele, 330, 335);
}

// Asked twice: to choose the training-year filler, except for print kind 4, and to add the
// qualification units for any print kind. A model added here gets both.
bool ModeleAnneesFormation(int modele)
{
    return Parmi(modele, {506, 508, 509, 812}) || Dans(modele, 352, 355) || Dans(modele, 370, 378) ||
           Dans(modele, 606, 610);
}

namespace {

// The printing's integrated-test subjects; without its list, the card's own
// as the subject pass finds them (none on a review card, which has no such
// pass).
QList<QPair<QString, TMatiere *>> MatieresEpreuvesContexte(const TContexteVariables &c)
{
    // Returned as a copy, so a filler cannot alter the printing's own list.
    if (c.MatieresEpreuves)
        return *c.MatieresEpreuves;
    QList<QPair<QString, TMatiere *>> matieres;
    if (TypeCalcul(c.Bulletin) != 5) {
        // The context is constant, so a copy is pointed at the local list and the subject pass is
        // run again. Its variables go to a draft that is thrown away: only the subjects are
        // wanted, and the real variables are already set.
        TContexteVariables copie = c;
        copie.MatieresEpreuves = &matieres;
        QStringList brouillon;
        AjouteMatieresEpreuvesIntegrees(copie, brouillon);
    }
    return matieres;
}

bool TypeCinq(const TContexteVariables &c)
{
    // Calculation type 5, without the four models that the specialised filler serves.
    const int modele = NumeroModele(c.Bulletin);
    return TypeCalcul(c.Bulletin) == 5 && !Parmi(modele, {11, 339, 600, 1000});
}

} // namespace

std::vector<TRemplisseurBulletin> &RemplisseursAlternatifs()
{
    // In the printing's order: the specialised phases, the review cards,
    // the qualification and training-year cards, the degree cards.
    static std::vector<TRemplisseurBulletin> remplisseurs{
        {QStringLiteral("Specialise"),
         [](const TContexteVariables &c) { return Parmi(NumeroModele(c.Bulletin), {11, 339, 600, 1000}); },
         [](const TContexteVariables &c, QStringList &v) { SetVariablesSpecialise(c.Bulletin, v); }},
        {QStringLiteral("PourcentageTotalAnnuel"), TypeCinq,
         [](const TContexteVariables &c, QStringList &v) { SetPourcentageTotalAnnuel(c.Bulletin, v); }},
        {QStringLiteral("Qualification"),
         [](const TContexteVariables &c) { return c.Genre != 4 && ModeleQualification(NumeroModele(c.Bulletin)); },
         [](const TContexteVariables &c, QStringList &v) { AjouteVariablesQualification(c.Bulletin, v); }},
        {QStringLiteral("AnneesFormation"),
         [](const TContexteVariables &c) { return c.Genre != 4 && ModeleAnneesFormation(NumeroModele(c.Bulletin)); },
         [](const TContexteVariables &c, QStringList &v) {
             // The last graded period is worked out at the moment of filling and handed over as
             // the selected one.
             AjouteVariablesAnneesFormation(c.Bulletin, v, c.Bulletin->GetDernierePeriodeRemplie());
         }},
        {QStringLiteral("DegreSuperieur"),
         [](const TContexteVariables &c) {
             // Model 313 qualifies at every level, the three others at level 6 only. Below that
             // level they match none of the fillers listed here and fall back on
             // `AjouteVariablesPeriodes`.
             const int modele = NumeroModele(c.Bulletin);
             return c.Genre != 4 &&
                    (modele == 313 || (Parmi(modele, {306, 318, 361}) && NiveauClasse(c.Eleve) == 6));
         },
         [](const TContexteVariables &c, QStringList &v) { AjouteVariablesDegreSuperieur(c.Bulletin, v); }},
        {QStringLiteral("PremierDegre"),
         [](const TContexteVariables &c) {
             return c.Genre != 4 && Parmi(NumeroModele(c.Bulletin), {100, 103, 105, 113, 115, 124, 216, 217, 300,
                                                                       301, 324, 325, 453, 455});
         },
         [](const TContexteVariables &c, QStringList &v) { AjouteVariablesPremierDegre(c.Bulletin, v, c.Genre); }},
    };
    // The list is built at the first call and shared by the whole program. A filler inserted
    // through this reference stays for all later cards, and none may be inserted while
    // `RemplitVariablesBulletin` is walking through the list, as that could invalidate its
    // iteration.
    return remplisseurs;
}

std::vector<TRemplisseurBulletin> &RemplisseursAdditionnels()
{
    // Unlike the alternatives, these do not exclude one another: model 306, for instance, gets its
    // integrated tests after whatever filled its periods. As they run last, a name they set
    // replaces the earlier value.
    static std::vector<TRemplisseurBulletin> remplisseurs{
        {QStringLiteral("EpreuvesIntegrees"),
         [](const TContexteVariables &c) {
             const int modele = NumeroModele(c.Bulletin);
             return Parmi(modele, {27, 28, 59, 60, 71, 72, 76, 306, 307, 318, 319, 327, 329, 361, 603}) ||
                    Dans(modele, 312, 316);
         },
         [](const TContexteVariables &c, QStringList &v) {
             AjouteVariablesEpreuvesIntegrees(c.Eleve, MatieresEpreuvesContexte(c), v);
         }},
        {QStringLiteral("MomentsEpreuves"),
         [](const TContexteVariables &c) { return IsBulletinModelSetA(NumeroModele(c.Bulletin)); },
         [](const TContexteVariables &c, QStringList &v) {
             AjouteVariablesMomentsEpreuves(c.Eleve, MatieresEpreuvesContexte(c), NumeroModele(c.Bulletin), v);
         }},
        {QStringLiteral("UnitesQualification"),
         [](const TContexteVariables &c) { return ModeleAnneesFormation(NumeroModele(c.Bulletin)); },
         [](const TContexteVariables &c, QStringList &v) {
             // The units come first, then the criteria, whose moment is chosen from the last
             // graded period.
             AjouteVariablesUnitesQualification(c.Eleve, v);
             AjouteVariablesCriteresPVE(c.Eleve, v, c.Bulletin->GetDernierePeriodeRemplie());
         }},
        {QStringLiteral("DecisionFinAnnee"),
         [](const TContexteVariables &c) {
             // This decision waits for the annual state of the card. The next filler, for models
             // 1000 to 1010, has no such condition.
             const int type = TypeCalcul(c.Bulletin);
             return (type == 11 || type == 12) && EstAnnuel(c);
         },
         [](const TContexteVariables &c, QStringList &v) { SetDecisionFinAnnee(c.Eleve, c.Bulletin, v); }},
        {QStringLiteral("DecFinAnnee"),
         [](const TContexteVariables &c) { return Dans(NumeroModele(c.Bulletin), 1000, 1010); },
         [](const TContexteVariables &c, QStringList &v) { SetDecFinAnnee(c.Eleve, c.Bulletin, v); }},
    };
    return remplisseurs;
}

// Runs the passes in a fixed order: common variables, subject labels and annual figures, one way
// of filling the periods, then the additions. Since a later value replaces an earlier one under
// the same name, changing this order can change what is printed.
void RemplitVariablesBulletin(const TContexteVariables &c, QStringList &v)
{
    TBulletinEleve *b = c.Bulletin;
    TEleve *eleve = c.Eleve;
    const int modele = NumeroModele(b);
    // Checked before anything is set, so the caller's list is unchanged when the exception leaves.
    if ((modele == 376 || modele == 377) && eleve->GetEtude().CEFA_ANNEE_DEGRE == 0)
        throw EArretImpression(QStringLiteral("L'année de formation dans le degré n'est pas définie pour l'élève ") +
                               eleve->GetNomPrenom() + QStringLiteral(" : Classe ") +
                               (eleve->Classe ? eleve->Classe->GetLibelle() : QString()) + QStringLiteral("\r\n") +
                               QStringLiteral("Veuillez définir cette année dans la fiche signalétique de l'élève."));

    AjouteVariablesCommunes(c, v);
    const bool annuel = EstAnnuel(c);
    // Type 5 cards take their subject labels and maxima from the first period, and the family,
    // module and integrated-test passes are skipped. Without any period, only the common variables
    // are set at this stage.
    if (TypeCalcul(b) == 5) {
        TBulletinElevePeriodes *periodes = b->GetPeriodes();
        if (periodes->Count() > 0)
            AjouteVariablesPeriodeBilan(periodes->GetItem(0), v, true);
    } else {
        AjouteFamillesMatieres(c, v, annuel);
        AjouteVariablesModules(c, v);
        AjouteMatieresEpreuvesIntegrees(c, v);
    }

    // The first filler that applies takes the place of the standard period variables, and the
    // search stops there. A filler placed earlier in the list therefore wins over a later one
    // serving the same model.
    bool remplace = false;
    for (const TRemplisseurBulletin &r : RemplisseursAlternatifs())
        if (r.Applique(c)) {
            r.Remplit(c, v);
            remplace = true;
            break;
        }
    if (!remplace)
        AjouteVariablesPeriodes(c, v, annuel);
    for (const TRemplisseurBulletin &r : RemplisseursAdditionnels())
        if (r.Applique(c))
            r.Remplit(c, v);

    if (Dans(modele, 1000, 1010) && eleve->Ecole) {
        // Result 1 prints the end of the school year, result 2 the date of the second session. Any
        // other result leaves a zero date, and then "Date" is not set here.
        const int resultat = eleve->GetEtude().RESULTAT;
        const TDateTime date = resultat == 1   ? eleve->Ecole->GetDateFinAnnee()
                               : resultat == 2 ? eleve->Ecole->GetDateSecondeSession()
                                               : TDateTime();
        if (date.Value() != 0)
            Pose(v, QStringLiteral("Date"),
                 QStringLiteral("%1 ").arg(DayOf(date), 2, 10, QLatin1Char('0')) + FormatMonthYear(date));
    }
    // Comes last because the period pass and the fillers may still need the pupil's absences up to
    // this point.
    LibereAbsences(eleve);
}
