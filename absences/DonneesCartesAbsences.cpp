/*
 * Turns pupils' absence registers into trees of report nodes, each a label, a list of "name=value"
 * lines and child nodes, for absence letters, detail sheets with a legend, and a recapitulation by
 * class. For letters, ConstruitCartesAbsence fills one node per addressee, hangs the day groups
 * from GroupeCarte below it, then lets AjouteTextesCarte derive the French sentences from values
 * already set, so that step comes last. The sheets and the recapitulation read their counts
 * straight from the register and use plain nodes. Report-wide values travel apart from the trees
 * as string lists, and GlobalParams decides whether the school's details sit there or on each
 * letter.
 */
#include "absences/DonneesCartesAbsences.h"

#include "absences/Class_Absences.h"
#include "absences/ImpressionAbsences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_CarteAbsence.h"
#include "model/student/Class_Eleve.h"

namespace {

// Placeholder that the complementary text may contain; TexteComplCarte and TexteComplSecondeLettre
// put the form of address in its place, at each occurrence.
const QString kMarqueMadameMonsieur = QStringLiteral("[MadameMonsieur]");

// The name must hold no '=': CarteIndexDe takes the first '=' of a line as the end of its name, so
// such a line could not be found again. The value may contain one.
QString CarteLigneVariable(const QString &nom, const QString &valeur)
{
    return nom + QLatin1Char('=') + valeur;
}

// The line of `nom` among "name=value" lines, names without regard to
// case; -1 when none.
qsizetype CarteIndexDe(const QStringList &lignes, const QString &nom)
{
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        // Requiring the first '=' exactly at the name's length makes this a whole-name match:
        // "Libelle" finds "Libelle=x" (position 7) but not "Libelle2=x" (position 8), which a
        // prefix test alone could confuse. The first match wins, so a duplicate added later would
        // stay hidden.
        const QString &ligne = lignes.at(i);
        if (ligne.indexOf(QLatin1Char('=')) == nom.size() && ligne.startsWith(nom, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// An absent name and an empty value both come back as an empty string; Possede tells them apart.
// Everything after the first '=' is returned, further '=' signs included.
QString CarteValeurDe(const QStringList &lignes, const QString &nom)
{
    const qsizetype i = CarteIndexDe(lignes, nom);
    return i < 0 ? QString() : lignes.at(i).mid(nom.size() + 1);
}

QString CarteUnOuZero(bool valeur)
{
    return valeur ? QStringLiteral("1") : QStringLiteral("0");
}

// The days from the first date to the last, the first examined even when
// the last comes before it.
template <class Visite> void CarteChaqueJour(TDateTime debut, TDateTime fin, Visite visite)
{
    // Times are cut off both ends, so a last date with an early hour still counts as a full day.
    // The test stands after the visit, hence a reversed range visits its first day once and stops.
    const TDateTime dernier = DateOnly(fin);
    TDateTime jour = DateOnly(debut);
    do {
        visite(jour);
        jour = jour + 1;
    } while (jour <= dernier);
}

// Blanks and case are ignored. A value that is neither feminine here nor masculine in EstMasculin
// is possible, and TexteComplCarte leaves its placeholder in that case.
bool EstFeminin(const QString &sexe)
{
    return sexe.trimmed().compare(QLatin1String("F"), Qt::CaseInsensitive) == 0;
}

// "M" and "G" (garçon) both stand for a boy in the pupils' records.
bool EstMasculin(const QString &sexe)
{
    const QString s = sexe.trimmed().toUpper();
    return s == QLatin1String("M") || s == QLatin1String("G");
}

} // namespace

QString TNoeudRapportAbsences::Valeur(const QString &nom) const
{
    return CarteValeurDe(Variables, nom);
}

bool TNoeudRapportAbsences::Possede(const QString &nom) const
{
    return CarteIndexDe(Variables, nom) >= 0;
}

// Sets or replaces, keeping one line per name and the position of the line already there.
// GroupeCarte counts on this when it uses the number of lines to see whether a day has content.
void TNoeudRapportAbsences::Pose(const QString &nom, const QString &valeur)
{
    const qsizetype i = CarteIndexDe(Variables, nom);
    if (i < 0)
        Variables << CarteLigneVariable(nom, valeur);
    else
        Variables[i] = CarteLigneVariable(nom, valeur);
}

// ---------------------------------------------------------------- cards

QString AccordQue(const QString &prenom)
{
    // The result is joined directly to the first name, so "que " carries its own space and "qu'"
    // has none: "Anne" gives "qu'Anne", "Paul" gives "que Paul". Only the first character is
    // examined, and an empty name takes "que ".
    if (!prenom.isEmpty() && QStringLiteral("AEHIOUY").contains(prenom.at(0)))
        return QStringLiteral("qu'");
    return QStringLiteral("que ");
}

// "1" means that the letter speaks to the pupil, not merely that the pupil is of age: at 19 with
// mail going to the responsible person the answer is "0", and AjouteTextesCarte then words the
// letter as for a minor.
QString IsMajeur(int age, bool courrierResponsable)
{
    return CarteUnOuZero(age >= 18 && !courrierResponsable);
}

// Both conditions count: at 17 with the flag at 1 a second letter is due, at 18 it no longer is,
// whatever the flag.
bool SecondeLettreCarte(int age, int flagCourrierResponsable2)
{
    return flagCourrierResponsable2 == 1 && age < 18;
}

QString TexteComplCarte(const QString &texte, int age, bool courrierResponsable, const QString &sexe)
{
    if (!texte.contains(kMarqueMadameMonsieur))
        return texte;
    QString resultat = texte;
    // The parents' form is tested before the pupil's sex, since a letter sent to the responsible
    // person must not be addressed as if to the pupil, even when the pupil is an adult.
    if (age < 18 || courrierResponsable)
        return resultat.replace(kMarqueMadameMonsieur, QStringLiteral("Madame, Monsieur"));
    if (EstFeminin(sexe))
        return resultat.replace(kMarqueMadameMonsieur, QStringLiteral("Mademoiselle"));
    if (EstMasculin(sexe))
        return resultat.replace(kMarqueMadameMonsieur, QStringLiteral("Monsieur"));
    // With an adult pupil whose sex is neither feminine nor masculine in the record, the text is
    // returned with its placeholder still in it.
    return resultat;
}

// No age or sex is needed here: a second letter exists only for a minor, so the addressee is a
// parent or guardian. The text is copied first because replace works in place and the argument is
// const.
QString TexteComplSecondeLettre(const QString &texte)
{
    return QString(texte).replace(kMarqueMadameMonsieur, QStringLiteral("Madame, Monsieur"));
}

QString PaysSecondResponsable(const QString &codePays)
{
    // Country codes are compared trimmed and in capitals, so " fr" gives "FRANCE". A code outside
    // this table yields an empty country line. The labels are decoded as UTF-8 because one of them
    // has an accent.
    static const struct
    {
        const char *code;
        const char *libelle;
    } kPaysCarte[] = {
        {"FR", "FRANCE"}, {"LU", "GRAND DUCHÉ DU LUXEMBOURG"}, {"DE", "ALLEMAGNE"}, {"CH", "SUISSE"}};
    const QString code = codePays.trimmed().toUpper();
    for (const auto &p : kPaysCarte)
        if (code == QLatin1String(p.code))
            return QString::fromUtf8(p.libelle);
    return QString();
}

QString NomDocumentCarte(TDateTime debut, TDateTime fin)
{
    QString nom = QStringLiteral("Carte d'absence du ") + FormatDateShort(debut);
    // Days are compared without their times, so two moments of one day give the single-date name
    // and no "au" part.
    if (DateOnly(debut) != DateOnly(fin))
        nom += QStringLiteral(" au ") + FormatDateShort(fin);
    return nom;
}

// The result has three states: no value when GetDay found nothing on any day of the range, a group
// without children when days exist but none has something to print, and a filled group.
// CarteGroupes distinguishes them when it sets AbsencesExiste.
std::optional<TNoeudRapportAbsences> GroupeCarte(TAbsences &absences, bool retards, TDateTime debut,
                                                 TDateTime fin)
{
    std::optional<TNoeudRapportAbsences> groupe;
    const TReglesAbsences &regles = absences.Regles();
    CarteChaqueJour(debut, fin, [&](TDateTime date) {
        if (!absences.GetDay(date))
            return;
        // The group is made at the first day found in the register, before it is known whether
        // that day will be kept, which is how an empty group can come out.
        if (!groupe) {
            groupe.emplace();
            groupe->Libelle = retards ? QStringLiteral("Retard") : QStringLiteral("Absences");
            groupe->Pose(QStringLiteral("TypeAbsence"), retards ? QStringLiteral("2") : QStringLiteral("1"));
        }
        TNoeudRapportAbsences jour;
        jour.Libelle = FormatDateShort(date);
        jour.Pose(QStringLiteral("Jour"), FormatDateFull(date));
        // Both halves are set as soon as the set has one period, so one of the two texts can be
        // empty; CarteDetailJour therefore tests the text and not the presence of the name.
        const auto heures = [&](const QSet<int> &periodes) {
            if (periodes.isEmpty())
                return;
            jour.Pose(QStringLiteral("HeureMatin"), FormatPeriodSet(periodes, 1, regles));
            jour.Pose(QStringLiteral("HeureMidi"), FormatPeriodSet(periodes, 2, regles));
        };
        // Late arrivals carry only hours. The flags for a full morning, afternoon or day exist for
        // absences alone.
        if (retards) {
            heures(GetLatePeriodSet(absences, date));
        } else {
            const TPeriodesAbsentes p = GetAbsentPeriodSet(absences, 0, date);
            heures(p.Periodes);
            if (p.MatinComplet)
                jour.Pose(QStringLiteral("Matin"), QStringLiteral("1"));
            if (p.ApresMidiComplet)
                jour.Pose(QStringLiteral("Midi"), QStringLiteral("1"));
            if (p.JourneeComplete)
                jour.Pose(QStringLiteral("Journee"), QStringLiteral("1"));
        }
        // One line means that only "Jour" was set, so the day has neither hours nor flags and is
        // dropped. "Type" must be added after this test: set earlier, it would raise the count to
        // two and every empty day would pass.
        if (jour.Variables.size() == 1)
            return;
        jour.Pose(QStringLiteral("Type"), QStringLiteral("0"));
        groupe->Enfants.push_back(std::move(jour));
    });
    // Set after the loop because it depends on the days kept, not on the length of the range: a
    // five-day range with one absent day gives "0", and the letter then says "à la date suivante".
    if (groupe)
        groupe->Pose(QStringLiteral("PlusieurJour"), CarteUnOuZero(groupe->Enfants.size() >= 2));
    return groupe;
}

namespace {

// A full day hides everything else. Otherwise the morning part comes first, and morning hours
// replace "l'avant midi" when both are there; in the afternoon the full flag goes before the
// hours. With morning hours X and a full afternoon the result is "en X, l'après midi"; with hours
// X and Y it is "en X, Y", and with Y alone "en Y".
QString CarteDetailJour(const TNoeudRapportAbsences &jour)
{
    if (jour.Valeur(QStringLiteral("Journee")) == QLatin1String("1"))
        return QStringLiteral("toute la journée");
    QString texte;
    if (jour.Valeur(QStringLiteral("Matin")) == QLatin1String("1"))
        texte = QStringLiteral("l'avant midi");
    const QString heureMatin = jour.Valeur(QStringLiteral("HeureMatin"));
    if (!heureMatin.isEmpty())
        texte = QStringLiteral("en ") + heureMatin;
    const QString heureMidi = jour.Valeur(QStringLiteral("HeureMidi"));
    if (jour.Valeur(QStringLiteral("Midi")) == QLatin1String("1"))
        texte += (texte.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("l'après midi");
    else if (!heureMidi.isEmpty())
        texte += (texte.isEmpty() ? QStringLiteral("en ") : QStringLiteral(", ")) + heureMidi;
    return texte;
}

} // namespace

// Works from the letter's own values, so IsMajeur, Sexe, PrenomEleve, AccordQue, TotNJ,
// AbsencesExiste, IsMotAutorise and TexteCompl must be set beforehand, and DateDebut and DateFin
// must be in the report's variables. A missing value reads as empty: without IsMajeur, for
// example, the letter is worded for an adult.
void AjouteTextesCarte(TNoeudRapportAbsences &lettre, const QStringList &variablesRapport)
{
    const bool mineur = lettre.Valeur(QStringLiteral("IsMajeur")) == QLatin1String("0");
    const bool fille = lettre.Valeur(QStringLiteral("Sexe")) == QLatin1String("F");
    const QString prenom = lettre.Valeur(QStringLiteral("PrenomEleve"));
    const QString totNJ = lettre.Valeur(QStringLiteral("TotNJ"));

    QString forme = fille ? QStringLiteral("Mademoiselle") : QStringLiteral("Monsieur");
    QString salutation = forme + QLatin1Char(',');
    // A parent's letter overrides the form chosen by the pupil's sex; the sex still decides the
    // agreement of the participles below.
    if (mineur) {
        forme = QStringLiteral("Monsieur ou Madame");
        salutation = QStringLiteral("Madame, Monsieur,");
    }
    lettre.Pose(QStringLiteral("TexteFormeAdresse"), forme);
    lettre.Pose(QStringLiteral("TexteSalutation"), salutation);

    const QString absente = fille ? QStringLiteral("absentée") : QStringLiteral("absenté");
    const QString presente = fille ? QStringLiteral("présentée") : QStringLiteral("présenté");
    // The common start of both sentences. For a minor named Anne it gives "qu'Anne s'est ",
    // followed by "absentée" or "présentée en retard aux cours"; for an adult it is "que vous vous
    // êtes ".
    const QString sujet =
        mineur ? lettre.Valeur(QStringLiteral("AccordQue")) + prenom + QStringLiteral(" s'est ")
               : QStringLiteral("que vous vous êtes ");
    const QString phraseAbsence = sujet + absente;
    const QString phraseRetard = sujet + presente + QStringLiteral(" en retard aux cours");

    const QString dateDebut = CarteValeurDe(variablesRapport, QStringLiteral("DateDebut"));
    const QString dateFin = CarteValeurDe(variablesRapport, QStringLiteral("DateFin"));
    // The formatted dates are compared, so the choice between "journée" and "période" follows what
    // the reader sees printed. Two missing values would also count as equal.
    const bool unJour = dateDebut == dateFin;
    const bool absencesExistent = lettre.Valeur(QStringLiteral("AbsencesExiste")) == QLatin1String("1");
    for (TNoeudRapportAbsences &groupe : lettre.Enfants) {
        const bool absences = groupe.Valeur(QStringLiteral("TypeAbsence")) == QLatin1String("1");
        QString periode = unJour ? QString(QStringLiteral(" de la journée du ") + dateDebut)
                                 : QString(QStringLiteral(" pour la période du ") + dateDebut +
                                           QStringLiteral(" au ") + dateFin);
        // The late-arrival group refers back to the absences when these are printed too. That
        // reads properly because CarteGroupes puts the absence group first; when the letter has
        // only late arrivals, the full period is spelled out.
        if (!absences && absencesExistent)
            periode = QStringLiteral(", également pour la même période,");
        // Three wordings: a one-day report says "ce", a longer one says "aux dates suivantes" when
        // the group kept at least two days, and "à la date suivante" when it kept one.
        const QString motDates = unJour ? QStringLiteral("ce")
                                 : groupe.Valeur(QStringLiteral("PlusieurJour")) == QLatin1String("1")
                                     ? QStringLiteral("aux dates suivantes")
                                     : QStringLiteral("à la date suivante");
        groupe.Pose(QStringLiteral("TexteReleve"),
                    (absences ? QStringLiteral("d'absences") : QStringLiteral("des retards")) + periode);
        groupe.Pose(QStringLiteral("TexteIndique"),
                    (absences ? phraseAbsence : phraseRetard) + QStringLiteral("  ") + motDates);
        for (TNoeudRapportAbsences &jour : groupe.Enfants)
            jour.Pose(QStringLiteral("TexteDetailJour"), CarteDetailJour(jour));
    }

    const bool motAutorise = lettre.Valeur(QStringLiteral("IsMotAutorise")) == QLatin1String("1");
    // An empty total counts as none, so a letter whose TotNJ was not set gets no sentence about
    // unjustified half-days.
    const bool injustifiees = !totNJ.isEmpty() && totNJ != QLatin1String("0");
    QString bas;
    // The foot is built in a fixed order: the count, the notice on official justifications, a
    // blank line if either was written, then the complementary text. With a total of 3 for a minor
    // named Paul it starts "A ce jour, Paul compte 3 demi-jours"; a total of 1 takes the singular.
    if (injustifiees) {
        const QString compte = totNJ == QLatin1String("1")
                                   ? QStringLiteral("1 demi-jour d´absence injustifiée")
                                   : totNJ + QStringLiteral(" demi-jours d´absences injustifiées");
        bas += QStringLiteral("A ce jour, ") +
               (mineur ? prenom + QStringLiteral(" compte ") : QStringLiteral("vous comptez ")) + compte +
               QStringLiteral(".\n");
    }
    if (motAutorise)
        bas += QStringLiteral(
            "Les absences mentionnées ne peuvent être excusées que par un justificatif officiel.\n");
    if (!bas.isEmpty())
        bas += QLatin1Char('\n');
    bas += lettre.Valeur(QStringLiteral("TexteCompl"));
    // The name is set even when there is no warning, with an empty value, so the layout finds it
    // on each letter.
    lettre.Pose(QStringLiteral("TexteAttention"),
                injustifiees || motAutorise ? QStringLiteral("ATTENTION :") : QString());
    lettre.Pose(QStringLiteral("TexteBasCarte"), bas);
}

namespace {

// The five school values of a letter or of the report.
void CarteValeursEcole(QStringList &lignes, const QString &nom, const QString &adresse, const QString &cp,
                       const QString &localite, const QString &telephone)
{
    // Lines are appended without looking for existing names, unlike Pose. The list given must hold
    // none of the five yet, or the older line would keep winning in lookups.
    lignes << CarteLigneVariable(QStringLiteral("NomEcole"), nom)
           << CarteLigneVariable(QStringLiteral("AdresseEcole"), adresse)
           << CarteLigneVariable(QStringLiteral("CPEcole"), cp)
           << CarteLigneVariable(QStringLiteral("LocaliteEcole"), localite)
           << CarteLigneVariable(QStringLiteral("TelephoneEcole"), telephone);
}

void CarteValeursEleve(TNoeudRapportAbsences &lettre, TEleve &eleve)
{
    lettre.Libelle = eleve.GetNomMajuscule();
    lettre.Pose(QStringLiteral("NomEleve"), eleve.GetNomMajuscule());
    lettre.Pose(QStringLiteral("PrenomEleve"), eleve.PRENOM);
    lettre.Pose(QStringLiteral("Sexe"), eleve.GetInfo().SEXE_TYPE);
    // A pupil without a class gets an empty value rather than a missing name.
    lettre.Pose(QStringLiteral("Classe"), eleve.Classe ? eleve.Classe->GetLibelle() : QString());
}

// The values the two letters share beyond the pupil's.
void CarteValeursCommunes(TNoeudRapportAbsences &lettre, TEleve &eleve, const QString &prenom)
{
    // With ABSCOURIMP on, the school's details are those of the site of the pupil's class and
    // belong to the letter, as pupils of one print run may come from different sites. With it off,
    // ConstruitCartesAbsence writes them once for the whole report.
    if (GlobalParams.ABSCOURIMP) {
        if (const TImplantation *site = eleve.Classe ? eleve.Classe->GetImplantation() : nullptr) {
            // A letter holds none of these names yet.
            CarteValeursEcole(lettre.Variables, site->LIBELLE_LONG, site->ADRESSE, site->CODE_POSTAL,
                              site->LOCALITE, site->TELEPHONE);
        }
    }
    lettre.Pose(QStringLiteral("AccordQue"), AccordQue(prenom));
    // The test is negated: "1" marks a pupil who is no longer below the maximum of half-days, and
    // it brings in the sentence that only an official justification will excuse the absences.
    lettre.Pose(QStringLiteral("IsMotAutorise"), CarteUnOuZero(!eleve.IsBelowMaxDemiJours()));
}

// The letter's groups, each pupil's; false when it got none.
bool CarteGroupes(TNoeudRapportAbsences &lettre, TAbsences &absences, bool retards, TDateTime debut,
                  TDateTime fin)
{
    // Absences are looked up whether or not late arrivals are wanted, and go in before them;
    // AjouteTextesCarte relies on that order. A group without days is not attached, so
    // AbsencesExiste is "1" exactly when the letter has an absence group. It stays unset when the
    // register had no day at all.
    if (std::optional<TNoeudRapportAbsences> groupe = GroupeCarte(absences, false, debut, fin)) {
        const bool jours = !groupe->Enfants.empty();
        lettre.Pose(QStringLiteral("AbsencesExiste"), CarteUnOuZero(jours));
        if (jours)
            lettre.Enfants.push_back(std::move(*groupe));
    }
    if (retards) {
        std::optional<TNoeudRapportAbsences> groupe = GroupeCarte(absences, true, debut, fin);
        if (groupe && !groupe->Enfants.empty())
            lettre.Enfants.push_back(std::move(*groupe));
    }
    return !lettre.Enfants.empty();
}

} // namespace

// For each pupil the first letter goes out before the second, and a letter without any group is
// dropped. Journal receives the pupil once per letter kept, so it stays parallel to Lettres: a
// minor with two letters appears twice in a row. Null pupils are skipped.
TCartesAbsences ConstruitCartesAbsence(const TContexteImpressionAbsences &contexte,
                                       const QList<TEleve *> &eleves, bool retards, TDateTime debut,
                                       TDateTime fin, const TCarteAbsence &textes)
{
    TCartesAbsences cartes;
    TEcole *ecole = contexte.Ecole;
    // The school year bounds the count of unjustified half-days on second letters; without a
    // school, the printed range takes its place.
    const TDateTime debutAnnee = ecole ? ecole->GetDateDebutAnnee() : debut;
    const TDateTime finAnnee = ecole ? ecole->GetDateFinAnnee() : fin;
    cartes.NomDocument = NomDocumentCarte(debut, fin);

    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        TAbsences *absences = eleve->GetAbsences();
        const tAdresseEleve adresse = eleve->GetAdresse();
        const int age = eleve->GetAge();
        const bool courrierResponsable = eleve->IsCourrierResponsable();
        const QString sexe = eleve->GetInfo().SEXE_TYPE;

        TNoeudRapportAbsences lettre;
        CarteValeursEleve(lettre, *eleve);
        // The name comes from the responsible person's fields or from the addressee's fields,
        // according to the same flag that feeds IsMajeur, so the name and the wording of the
        // letter agree.
        lettre.Pose(QStringLiteral("NomResponsable"),
                    courrierResponsable ? adresse.NOM_RESP : adresse.NomDestinataire);
        lettre.Pose(QStringLiteral("PrenomResponsable"),
                    courrierResponsable ? adresse.PRENOM_RESP : adresse.PrenomDestinataire);
        lettre.Pose(QStringLiteral("AdresseResponsable"), eleve->GetAdresseComplete());
        lettre.Pose(QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
        lettre.Pose(QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
        lettre.Pose(QStringLiteral("PaysResponsable"), adresse.LIBELLE_PAYS);
        CarteValeursCommunes(lettre, *eleve, eleve->PRENOM);
        lettre.Pose(QStringLiteral("IsMajeur"), IsMajeur(age, courrierResponsable));
        lettre.Pose(QStringLiteral("TexteCompl"),
                    TexteComplCarte(textes.Complement, age, courrierResponsable, sexe));

        // The second letter is completed here but added after the first, which keeps a pupil's two
        // letters in order.
        std::optional<TNoeudRapportAbsences> seconde;
        if (SecondeLettreCarte(age, adresse.FLG_RESPONSABLE2_COURRIER)) {
            seconde.emplace();
            CarteValeursEleve(*seconde, *eleve);
            seconde->Pose(QStringLiteral("NomResponsable"), adresse.RESPONSABLE2_NOM);
            seconde->Pose(QStringLiteral("PrenomResponsable"), adresse.RESPONSABLE2_PRENOM);
            seconde->Pose(QStringLiteral("AdresseResponsable"), eleve->GetAdresseCompleteResponsable2());
            seconde->Pose(QStringLiteral("CPResponsable"), adresse.RESPONSABLE2_CODE_POSTAL);
            seconde->Pose(QStringLiteral("LocaliteResponsable"), adresse.RESPONSABLE2_LOCALITE);
            seconde->Pose(QStringLiteral("PaysResponsable"),
                          PaysSecondResponsable(adresse.RESPONSABLE2_CODE_PAYS));
            CarteValeursCommunes(*seconde, *eleve, eleve->PRENOM);
            // Fixed at "0" because SecondeLettreCarte admits only pupils under 18, so the parents'
            // wording applies.
            seconde->Pose(QStringLiteral("IsMajeur"), QStringLiteral("0"));
            seconde->Pose(QStringLiteral("TexteCompl"), TexteComplSecondeLettre(textes.Complement));
            // The yearly total is worked out only once the letter is known to have content;
            // otherwise the letter is discarded.
            if (CarteGroupes(*seconde, *absences, retards, debut, fin))
                seconde->Pose(QStringLiteral("TotNJ"),
                              QString::number(absences->CountHalfDaysUnjustified(debutAnnee, finAnnee)));
            else
                seconde.reset();
        }

        if (CarteGroupes(lettre, *absences, retards, debut, fin)) {
            lettre.Pose(QStringLiteral("TotNJ"), QString::number(eleve->CountUnjustifiedHalfDays()));
            // The letter is moved into the result and must not be read afterwards. Its sentences
            // are added later, on the copy held in Lettres.
            cartes.Lettres.push_back(std::move(lettre));
            cartes.Journal << eleve;
        }
        if (seconde) {
            cartes.Lettres.push_back(std::move(*seconde));
            cartes.Journal << eleve;
        }
        // Done after both letters, as each reads the register through the pointer taken at the top
        // of the loop; nothing may use that pointer past this point. The context decides pupil by
        // pupil.
        if (contexte.LibereAbsences(eleve))
            eleve->ReleaseAbsences();
    }

    if (!GlobalParams.ABSCOURIMP)
        CarteValeursEcole(cartes.Variables, GlobalParams.NOM_OFFIC, GlobalParams.ADRS_ECOLE,
                          GlobalParams.CP_ECOLE, GlobalParams.LOCA_ECOLE, GlobalParams.TEL_ECOLE);
    // DateDebut and DateFin must be in the list before the loop below, which reads them back to
    // word the period.
    cartes.Variables << CarteLigneVariable(QStringLiteral("DateDebut"), FormatDateFull(debut))
                     << CarteLigneVariable(QStringLiteral("DateFin"), FormatDateFull(fin))
                     << CarteLigneVariable(QStringLiteral("DateJour"), FormatDateLong(Clock::Now()))
                     << CarteLigneVariable(QStringLiteral("CarriageReturn"), QStringLiteral("\r\n"))
                     << CarteLigneVariable(QStringLiteral("Quote"), QStringLiteral("'"))
                     << CarteLigneVariable(QStringLiteral("TexteBasPage"), textes.BasDePage);
    for (TNoeudRapportAbsences &lettre : cartes.Lettres)
        AjouteTextesCarte(lettre, cartes.Variables);
    return cartes;
}

// ---------------------------------------------------------------- sheets

QString LibelleMoisFiche(int mois)
{
    // The range check protects the index: 1 gives "Janvier", 12 gives "Décembre", and 0 or 13
    // gives an empty string. The names are decoded as UTF-8 for their accents.
    static const char *const kMois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                        "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    return mois >= 1 && mois <= 12 ? QString::fromUtf8(kMois[mois - 1]) : QString();
}

namespace {

QString FicheClasse(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

// Heading shared by the detail sheet and the legend, so that both pages of one pupil show the same
// school, year, name and class.
QStringList FicheEnTete(TEcole &ecole, TEleve &eleve)
{
    return {CarteLigneVariable(QStringLiteral("NomEcoleOfficiel"), GlobalParams.NOM_OFFIC),
            CarteLigneVariable(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire()),
            CarteLigneVariable(QStringLiteral("NomEleve"), eleve.GetNomPrenom()),
            CarteLigneVariable(QStringLiteral("ClasseEleve"), FicheClasse(eleve))};
}

// An empty code and "-" both count as no mark. A remark on its own does not make a day appear on
// the sheet, since only the codes are examined.
bool FicheJourMarque(const TCodesJour &codes)
{
    for (const QString &code : codes.Codes)
        if (!code.isEmpty() && code != QLatin1String("-"))
            return true;
    return false;
}

} // namespace

// Two ranges are at work: the totals at the top cover the whole school year, while the days listed
// run from debut to fin. The totals therefore need not match the lines printed below them.
TNoeudRapportAbsences FicheDetail(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin)
{
    const TDateTime debutAnnee = ecole.GetDateDebutAnnee();
    const TDateTime finAnnee = ecole.GetDateFinAnnee();
    TAbsences &absences = *eleve.GetAbsences();

    TNoeudRapportAbsences noeud;
    noeud.Libelle = eleve.GetNomMajuscule();
    const int absNJ = eleve.CountUnjustifiedHalfDays();
    const int absJus = absences.CountHalfDaysJustified(debutAnnee, finAnnee);
    const int retNJ = absences.CountUnjustifiedLateArrivals(debutAnnee, finAnnee);
    const int ret = absences.CountLateArrivals(debutAnnee, finAnnee);
    noeud.Pose(QStringLiteral("TotAbsNJ"), QString::number(absNJ));
    noeud.Pose(QStringLiteral("TotAbsJus"), QString::number(absJus));
    noeud.Pose(QStringLiteral("TotAbs"), QString::number(absNJ + absJus));
    noeud.Pose(QStringLiteral("TotRetNJ"), QString::number(retNJ));
    noeud.Pose(QStringLiteral("TotRet"), QString::number(ret));
    // Justified late arrivals are obtained by difference: 5 in all with 2 unjustified give 3. Both
    // counts must cover the same dates for this to hold.
    noeud.Pose(QStringLiteral("TotRetJus"), QString::number(ret - retNJ));

    // The sheet has columns H1 to H11 at most; a school with fewer periods gets only as many as
    // its rules state.
    const int periodes = std::min(absences.Regles().periodes, 11);
    // 0 is no real month, so the first day visited opens a month node. That guarantees a last
    // child for the days added below.
    int moisCourant = 0;
    CarteChaqueJour(debut, fin, [&](TDateTime date) {
        // A month opens at its first day in the range, marked or not: 30 September to 2 October
        // opens 9 and 10. Months left without days are removed after the loop.
        if (date.Month() != moisCourant) {
            moisCourant = date.Month();
            TNoeudRapportAbsences mois;
            mois.Libelle = QString::number(moisCourant);
            mois.Pose(QStringLiteral("LibelleMois"), LibelleMoisFiche(moisCourant));
            noeud.Enfants.push_back(std::move(mois));
        }
        const TCodesJour codes = GetDayCodes(absences, date);
        if (!FicheJourMarque(codes))
            return;
        TNoeudRapportAbsences jour;
        jour.Libelle = FormatDateShort(date);
        // "dddd d" of the shared French routine, the month left out.
        jour.Pose(QStringLiteral("JourAbsence"),
                  FormatDateFull(date).section(QLatin1Char(' '), 0, 1) + QStringLiteral(" :"));
        // Period numbers start at 1 and the codes at 0, so H1 takes Codes[0].
        for (int i = 1; i <= periodes; ++i)
            jour.Pose(QStringLiteral("H") + QString::number(i), codes.Codes[size_t(i - 1)]);
        jour.Pose(QStringLiteral("Remarque"), codes.Remarque);
        noeud.Enfants.back().Enfants.push_back(std::move(jour));
    });
    // Must wait until the loop is over: removing a month earlier could take away the node that the
    // following days are added to.
    std::erase_if(noeud.Enfants, [](const TNoeudRapportAbsences &mois) { return mois.Enfants.empty(); });
    // Nothing to list still gives a month with one row, so the tree keeps its two levels. The row
    // holds no values, only its label.
    if (noeud.Enfants.empty()) {
        TNoeudRapportAbsences neant;
        neant.Libelle = QStringLiteral("néant");
        neant.Pose(QStringLiteral("LibelleMois"), QStringLiteral("NÉANT"));
        TNoeudRapportAbsences ligne;
        ligne.Libelle = QStringLiteral("néant");
        neant.Enfants.push_back(std::move(ligne));
        noeud.Enfants.push_back(std::move(neant));
    }
    return noeud;
}

QStringList VariablesFicheDetail(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin)
{
    QStringList v = FicheEnTete(ecole, eleve);
    v << CarteLigneVariable(QStringLiteral("NomRapportSSTitre"),
                            QStringLiteral("Détail des absences concernant ") +
                                FormatPeriodPhrase(DateOnly(debut), DateOnly(fin)) + QLatin1Char('.'));
    return v;
}

// Lays the legend out in two columns. The first row is fixed, unjustified absences on the left and
// unjustified late arrivals on the right; the justification models follow in their own order, two
// to a row. With three models kept, A and B share the second row and C stands alone on the third,
// without Code2, Libelle2 or Total2.
std::vector<TNoeudRapportAbsences> LignesLegende(TEcole &ecole, TEleve &eleve, const QString &premierCode,
                                                 bool sansObsoletes)
{
    const TDateTime debutAnnee = ecole.GetDateDebutAnnee();
    const TDateTime finAnnee = ecole.GetDateFinAnnee();
    TAbsences &absences = *eleve.GetAbsences();
    std::vector<TNoeudRapportAbsences> lignes(1);
    // This reference points into the vector and is lost once a row is added, so the first row has
    // to be filled completely before the loop.
    TNoeudRapportAbsences &premiere = lignes.front();
    premiere.Libelle = QStringLiteral("Absences");
    premiere.Pose(QStringLiteral("Code"), premierCode);
    premiere.Pose(QStringLiteral("Libelle"), QStringLiteral("Absence injustifiée"));
    premiere.Pose(QStringLiteral("Total"),
                  QString::number(absences.CountHalfDaysUnjustified(debutAnnee, finAnnee)));
    premiere.Pose(QStringLiteral("Code2"), QStringLiteral("R"));
    premiere.Pose(QStringLiteral("Libelle2"), QStringLiteral("Retard injustifé"));
    premiere.Pose(QStringLiteral("Total2"),
                  QString::number(absences.CountUnjustifiedLateArrivals(debutAnnee, finAnnee)));

    // CountModele counts over the range the register holds: the whole year.
    absences.ExtendRange(debutAnnee, finAnnee);
    const TModeleJustificatifs *modeles = ecole.GetModeleJustificatifs();
    bool secondeColonne = false;
    // A school without a list of models leaves just the fixed row.
    for (int i = 0; modeles && i < modeles->Count(); ++i) {
        const TModeleJustificatif *m = modeles->GetItem(i);
        // Only types 0 and 1 are listed. A skipped model does not reach the column switch at the
        // end of the loop, so it leaves no gap in the layout.
        if (m->Type >= 2 || (sansObsoletes && m->Obsolete))
            continue;
        const QString total = QString::number(absences.CountModele(m));
        // The right-hand column completes the row added by the previous model kept; the flag
        // starts false, so such a row always exists.
        if (secondeColonne) {
            TNoeudRapportAbsences &ligne = lignes.back();
            ligne.Pose(QStringLiteral("Code2"), m->Code);
            ligne.Pose(QStringLiteral("Libelle2"), m->Libelle);
            ligne.Pose(QStringLiteral("Total2"), total);
        } else {
            TNoeudRapportAbsences ligne;
            ligne.Libelle = m->Libelle;
            ligne.Pose(QStringLiteral("Code"), m->Code);
            ligne.Pose(QStringLiteral("Libelle"), m->Libelle);
            ligne.Pose(QStringLiteral("Total"), total);
            lignes.push_back(std::move(ligne));
        }
        secondeColonne = !secondeColonne;
    }
    return lignes;
}

QStringList VariablesFicheLegende(TEcole &ecole, TEleve &eleve)
{
    return FicheEnTete(ecole, eleve);
}

// ---------------------------------------------------------------- recapitulation

std::vector<TNoeudRapportAbsences> RecapitulatifClasses(const QList<TEleve *> &eleves, TDateTime debut,
                                                        TDateTime fin)
{
    // Pupils are grouped by runs, not by lookup: a new class node opens whenever the class differs
    // from the previous pupil's. The list must arrive sorted by class, or a class met twice would
    // get two nodes.
    std::vector<TNoeudRapportAbsences> classes;
    const TClasse *classePrecedente = nullptr;
    // Needed for a first pupil without a class: the null class equals the initial null pointer, so
    // the comparison alone would open no node and there would be no last class to add the pupil
    // to.
    bool premier = true;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        if (premier || eleve->Classe != classePrecedente) {
            TNoeudRapportAbsences classe;
            classe.Libelle = FicheClasse(*eleve);
            classe.Pose(QStringLiteral("Classe"), classe.Libelle);
            classes.push_back(std::move(classe));
        }
        premier = false;
        classePrecedente = eleve->Classe;
        TAbsences &absences = *eleve->GetAbsences();
        TNoeudRapportAbsences n;
        n.Libelle = eleve->GetNomPrenom();
        n.Pose(QStringLiteral("NomEleve"), eleve->GetNomMajuscule());
        n.Pose(QStringLiteral("PrenomEleve"), eleve->PRENOM);
        n.Pose(QStringLiteral("TotRetard"), QString::number(absences.CountLateArrivals(debut, fin)));
        // Type 0 feeds TotCM and type 1 feeds TotExcuse. TotAbsence is asked of the register
        // separately and is not the sum of the other columns.
        n.Pose(QStringLiteral("TotCM"),
               QString::number(absences.CountHalfDaysJustifiedOfType(0, debut, fin)));
        n.Pose(QStringLiteral("TotExcuse"),
               QString::number(absences.CountHalfDaysJustifiedOfType(1, debut, fin)));
        n.Pose(QStringLiteral("TotInjus"), QString::number(absences.CountHalfDaysUnjustified(debut, fin)));
        n.Pose(QStringLiteral("TotAbsence"), QString::number(absences.CountHalfDaysAbsent(debut, fin)));
        classes.back().Enfants.push_back(std::move(n));
        // Released for each pupil without asking a context, unlike the letters, so the register of
        // one pupil is let go before the next is read. The reference taken above is not to be used
        // after this.
        eleve->ReleaseAbsences();
    }
    return classes;
}

QStringList VariablesRecapitulatif(TEcole &ecole, TDateTime debut, TDateTime fin)
{
    // The clock is read once, so the date and the time printed together belong to the same moment,
    // even around midnight.
    const TDateTime maintenant = Clock::Now();
    const QString dateDebut = FormatDateShort(debut);
    const QString dateFin = FormatDateShort(fin);
    return {CarteLigneVariable(QStringLiteral("NomRapport"), QString::fromUtf8(kTitreRecapitulatifAbsences)),
            CarteLigneVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC),
            CarteLigneVariable(QStringLiteral("DateDebut"), dateDebut),
            CarteLigneVariable(QStringLiteral("DateFin"), dateFin),
            CarteLigneVariable(QStringLiteral("DateJour"),
                               FormatDateFull(maintenant) + QLatin1Char(' ') + FormatTimeShort(maintenant)),
            CarteLigneVariable(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire()),
            // The period line of the heading, one day or a range.
            CarteLigneVariable(QStringLiteral("TextePeriode"),
                               dateDebut == dateFin ? QString(QStringLiteral("Le ") + dateDebut)
                                                    : QString(QStringLiteral("Période du ") + dateDebut +
                                                              QStringLiteral(" au ") + dateFin))};
}
