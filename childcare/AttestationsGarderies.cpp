/*
 * Builds yearly childcare attestations for pupils, one line per pupil with up to two dated
 * periods, then checks them and turns them into tax forms or print variables. ChargeAttestations
 * comes first: it combines the autumn of the current school year with the spring of the previous
 * one, reading each year's rows once through TDonneesAttestationsAnnee. VerifieAttestations then
 * records school and pupil anomalies, and its result must be passed to FichesBelcotax and
 * ImpressionAttestations, which leave out pupils that have one. Lines and anomalies hold plain
 * pupil pointers, so both schools must outlive them. A shared TIdentitesAttestations keeps each
 * pupil's identity between these steps.
 */
#include "childcare/AttestationsGarderies.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/NationalNumber.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_Pays.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QLocale>
#include <QSet>

namespace {

// A zero date prints as an empty string, so a missing bound leaves a gap in the text instead of a
// false date.
QString DateAttestation(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToDate().toString(QStringLiteral("dd-MM-yyyy"));
}

// Removes only spaces, dots and hyphens, so "01.02.03-4" becomes "0102034". Other characters stay,
// and an empty input stays empty.
QString ChiffresNiss(const QString &niss)
{
    return QString(niss).remove(u' ').remove(u'.').remove(u'-');
}

TDateTime PremierJanvier(int annee)
{
    return TDateTime::EncodeDate(annee, 1, 1);
}

TDateTime TrenteEtUnDecembre(int annee)
{
    return TDateTime::EncodeDate(annee, 12, 31);
}

// Both bounds are inclusive and times are ignored: an exit on the last day at 14:00 still counts
// as inside the year. A zero date is never inside, which is how a pupil without an exit date is
// told apart.
bool DansAnnee(TDateTime date, TDateTime premier, TDateTime dernier)
{
    const TDateTime jour = DateOnly(date);
    return !date.IsZero() && DateOnly(premier) <= jour && jour <= DateOnly(dernier);
}

// Every pupil of the year, leavers included, in class order.
template <class Visite> void PourChaqueEleveAttestation(const TEcole &ecole, Visite visite)
{
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int e = 0; e < classe->NbEleves(); ++e)
            visite(*classe->GetEleve(e));
    }
}

// A null amount counts as zero, so the row still joins the pupil's list and only adds no money.
Currency MontantOuZero(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

} // namespace

// Works out the line of a pupil who is in the current year: b and jB are the autumn's money and
// days, d and jD those of the previous year's spring. With b = 50 over 20 days and d = 80 over 30
// days, the result is a total of 130 and two periods, spring first.
std::optional<TLigneAttestation> LigneAttestationCourante(const TCasAttestationCourante &cas, int anneeCivile)
{
    // A negative autumn balance counts as zero, so it cannot reduce what was paid in the spring:
    // -10 and 50 give a total of 50.
    const Currency b = std::max(cas.Courante.Montant, Currency());
    const int jB = cas.Courante.Jours;
    const Currency d = cas.Precedente ? cas.Precedente->Montant : Currency();
    const int jD = cas.Precedente ? cas.Precedente->Jours : 0;
    const Currency t = b + d;
    // A line needs a positive total and at least one day in either half. Money without any day
    // gives no attestation.
    if (t <= Currency() || (jB == 0 && jD == 0))
        return std::nullopt;

    TLigneAttestation ligne;
    ligne.Total = t;
    if (d > Currency()) {
        // The spring's own days come first. If there are none, the autumn's days stand in, so the
        // period does not show zero days beside an amount.
        const int jours = jD >= 1 ? jD : jB >= 1 ? jB : cas.JoursPrecedenteAutomne;
        ligne.Periodes.append({PremierJanvier(anneeCivile), cas.FinPeriodePrecedente, jours, d});
    }
    if (b > Currency()) {
        // With d = 120 over 40 days, b = 15 and jB = 0, the single period keeps its spring dates
        // and 40 days, and its amount rises from 120 to 135, the same as the total.
        if (jB == 0 && d > Currency() && !ligne.Periodes.isEmpty()) {
            // No paid day in the autumn: its money joins the spring's period.
            ligne.Periodes.first().Montant = t;
        } else if (jB == 0 && d.IsZero() && jD > 0) {
            // Here the spring has days but no money and the autumn has money but no days. One
            // period over the whole calendar year brings them together, with the spring's day
            // count and the autumn's amount.
            ligne.Periodes.append({PremierJanvier(anneeCivile), TrenteEtUnDecembre(anneeCivile), jD, b});
        } else {
            // A study row dated before the year began would claim days the
            // school year does not hold.
            const TDateTime debut =
                cas.Inscription.IsZero() || DateOnly(cas.Inscription) < DateOnly(cas.PremierJourAnnee)
                    ? DateOnly(cas.PremierJourAnnee)
                    : DateOnly(cas.Inscription);
            // The usual autumn period runs from the later of the enrolment date and the first
            // school day. A missing enrolment date also falls back on the first school day.
            ligne.Periodes.append({debut, TrenteEtUnDecembre(anneeCivile), jB, b});
        }
    }
    return ligne;
}

// Works out the line of a pupil known only through the previous year, so there is a single period
// and its amount is the total. No positive amount means no line.
std::optional<TLigneAttestation> LigneAttestationPrecedente(const TCasAttestationPrecedente &cas, int anneeCivile)
{
    const Currency d = cas.Precedente.Montant;
    if (d <= Currency())
        return std::nullopt;
    const bool sortieDansAnnee = DansAnnee(cas.Sortie, cas.PremierJourAnnee, cas.DernierJourAnnee);
    // A pupil who left during the year has a period ending on the exit day. An exit date outside
    // the year is ignored and the last school day is used.
    const TDateTime fin = sortieDansAnnee ? DateOnly(cas.Sortie) : DateOnly(cas.DernierJourAnnee);
    TDateTime debut = PremierJanvier(anneeCivile);
    // The period normally starts on 1 January, but an exit before that would put its start after
    // its end. For the civil year 2024 and an exit on 15 November 2023, it starts on the first
    // school day of that year instead.
    if (sortieDansAnnee && debut > DateOnly(cas.Sortie))
        debut = DateOnly(cas.PremierJourAnnee);
    TLigneAttestation ligne;
    ligne.Total = d;
    ligne.AnneePrecedente = true;
    // When the spring has money but no days, the autumn days of that same school year are used.
    const int jours = cas.Precedente.Jours != 0 ? cas.Precedente.Jours : cas.JoursPrecedenteAutomne;
    ligne.Periodes.append({debut, fin, jours, d});
    return ligne;
}

// Reads attendance, payments and enrolments for the whole school year in three queries, grouped by
// pupil. Chiffres and Inscription then answer from memory, without a query per pupil. The object
// is a snapshot: rows changed afterwards are not seen.
TDonneesAttestationsAnnee::TDonneesAttestationsAnnee(const TEcole &ecole)
    : m_annee(ecole.AnneeScolaire),
      m_premierJour(DateOnly(ecole.GetDateDebutAnnee())),
      m_dernierJour(DateOnly(ecole.GetDateFinAnnee()))
{
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_RELEVE, MONTANT FROM PRESENCES "
                                   "WHERE DATE_RELEVE >= :dDebut AND DATE_RELEVE < :dApresFin"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(m_premierJour);
        // The upper bound is the day after the last one, excluded, so readings carrying a time on
        // the last day are still taken.
        q.ParamByName(QStringLiteral("dApresFin")).SetAsDateTime(m_dernierJour + 1);
        q.Open();
        // The field references are taken once and read again after each Next, when they give the
        // values of the new current row.
        TField &eleve = q.Fields(0);
        TField &date = q.Fields(1);
        TField &montant = q.Fields(2);
        for (; !q.Eof(); q.Next())
            m_presences[eleve.AsInteger()].append({date.AsDateTime(), MontantOuZero(montant)});
    }
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_PAIEMENT, MONTANT, TYPE_PAIEMENT FROM GARDERIE_PAIEMENT "
                                   "WHERE ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
        q.Open();
        TField &eleve = q.Fields(0);
        TField &date = q.Fields(1);
        TField &montant = q.Fields(2);
        TField &type = q.Fields(3);
        for (; !q.Eof(); q.Next())
            m_paiements[eleve.AsInteger()].append({date.AsDateTime(), MontantOuZero(montant), type.AsInteger()});
    }
    {
        // The open row first, then the latest exit, then the latest row.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, INSCRIPTION_DATE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
                                   "ORDER BY ELEVE_ID, CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                                   "DATE_SORTIE DESC, ETUDE_ID DESC"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
        q.Open();
        TField &eleve = q.Fields(0);
        TField &date = q.Fields(1);
        // Only the first row met for a pupil is kept, so the result depends on the ORDER BY above.
        // A null date is stored as a zero date, which LigneAttestationCourante replaces with the
        // first school day.
        for (; !q.Eof(); q.Next())
            if (!m_inscriptions.contains(eleve.AsInteger()))
                m_inscriptions.insert(eleve.AsInteger(), date.IsNull() ? TDateTime() : date.AsDateTime());
    }
}

// The model's rule over the year's rows read at once.
TChiffresAttestation TDonneesAttestationsAnnee::Chiffres(int eleveId, int anneeCivile, int moitie) const
{
    // A pupil without rows gets empty lists from value, and nothing is added to the maps. The
    // amount is the return value, while the day count comes back through the last argument.
    TChiffresAttestation c;
    c.Montant = ChiffresAttestationGarderie(m_annee, m_presences.value(eleveId), m_paiements.value(eleveId),
                                            anneeCivile, moitie, c.Jours);
    return c;
}

// Gives a zero date for a pupil without an enrolment row, the same answer as for a row whose date
// is null.
TDateTime TDonneesAttestationsAnnee::Inscription(int eleveId) const
{
    return m_inscriptions.value(eleveId);
}

// The school year passed as courante is the one that starts in anneeCivile, and precedente the one
// that ends in it: for 2024, those starting in 2024 and 2023. Pupils of courante come first in the
// result, followed by those found only through precedente.
QList<TLigneAttestation> ChargeAttestations(TEcole &courante, TEcole &precedente, int anneeCivile,
                                            const std::function<void(int, int)> &progression)
{
    QList<TLigneAttestation> lignes;
    // The civil year 2022 gives an empty list, before any query runs and without a call to
    // progression.
    if (anneeCivile == 2022)
        return lignes;
    const TDonneesAttestationsAnnee dc(courante);
    const TDonneesAttestationsAnnee dp(precedente);
    const TDateTime debutPrecedente = DateOnly(precedente.GetDateDebutAnnee());
    const TDateTime finPrecedente = DateOnly(precedente.GetDateFinAnnee());
    const int total = courante.NbEleves + precedente.NbEleves;
    int fait = 0;
    // Called before the filters in both passes, so pupils who are skipped also move the progress
    // forward. The callback may be empty.
    const auto avance = [&] {
        ++fait;
        if (progression)
            progression(fait, total);
    };

    // First pass: pupils now in a class for which IsFondamental holds. Their spring money from the
    // previous year is carried on this same line, so it must not be counted again in the second
    // pass.
    PourChaqueEleveAttestation(courante, [&](TEleve &eleve) {
        avance();
        if (!eleve.Classe || !eleve.Classe->IsFondamental())
            return;
        TCasAttestationCourante cas;
        // The last argument chooses the half of the school year: 2 for the autumn, 1 for the
        // spring.
        cas.Courante = dc.Chiffres(eleve.ELEVE_ID, anneeCivile, 2);
        cas.Inscription = dc.Inscription(eleve.ELEVE_ID);
        cas.PremierJourAnnee = courante.GetDateDebutAnnee();
        cas.FinPeriodePrecedente = finPrecedente;
        // A pupil absent from the previous school keeps Precedente empty, which
        // LigneAttestationCourante treats as no money and no days.
        if (TEleve *avant = precedente.GetEleveById(eleve.ELEVE_ID)) {
            cas.Precedente = dp.Chiffres(eleve.ELEVE_ID, anneeCivile, 1);
            cas.JoursPrecedenteAutomne = dp.Chiffres(eleve.ELEVE_ID, anneeCivile, 2).Jours;
            // A pupil who left during the previous year and came back has a spring period that
            // stops at that exit, not at the end of the school year.
            if (DansAnnee(avant->DATE_SORTIE, debutPrecedente, finPrecedente))
                cas.FinPeriodePrecedente = DateOnly(avant->DATE_SORTIE);
        }
        if (auto ligne = LigneAttestationCourante(cas, anneeCivile)) {
            // The line keeps the pupil's address and owns nothing.
            ligne->Eleve = &eleve;
            ligne->Classe = eleve.Classe->GetLibelle();
            lignes.append(std::move(*ligne));
        }
    });

    PourChaqueEleveAttestation(precedente, [&](TEleve &eleve) {
        avance();
        if (!eleve.Classe || !eleve.Classe->IsFondamental())
            return;
        const TEleve *maintenant = courante.GetEleveById(eleve.ELEVE_ID);
        // Leaves out exactly the pupils the first pass looked at, even those for whom it made no
        // line. A pupil who is still in the school but whose class now fails IsFondamental is
        // handled here, since the first pass skipped him.
        if (maintenant && maintenant->Classe && maintenant->Classe->IsFondamental())
            return;
        TCasAttestationPrecedente cas;
        cas.Precedente = dp.Chiffres(eleve.ELEVE_ID, anneeCivile, 1);
        cas.JoursPrecedenteAutomne = dp.Chiffres(eleve.ELEVE_ID, anneeCivile, 2).Jours;
        cas.Sortie = eleve.DATE_SORTIE;
        cas.PremierJourAnnee = debutPrecedente;
        cas.DernierJourAnnee = finPrecedente;
        if (auto ligne = LigneAttestationPrecedente(cas, anneeCivile)) {
            ligne->Eleve = &eleve;
            // The school year in brackets tells these lines from current ones, as in "3A (2023)".
            ligne->Classe =
                eleve.Classe->GetLibelle() + QStringLiteral(" (") + QString::number(precedente.AnneeScolaire) + u')';
            lignes.append(std::move(*ligne));
        }
    });
    return lignes;
}

QString FormateMontantAttestation(Currency montant)
{
    // Formatted from the cents, never through a floating value.
    const qint64 centimes = CentimesBelcotax(montant);
    const QLocale locale;
    // The sign is set aside because the integer division would lose it on small amounts: -5 cents
    // gives 0 and 05, and the sign is put back in front afterwards. The cents are padded to two
    // digits, so 1205 cents ends in 05.
    const qint64 absolu = centimes < 0 ? -centimes : centimes;
    QString texte = locale.toString(absolu / 100) + locale.decimalPoint() +
                    QStringLiteral("%1").arg(absolu % 100, 2, 10, QLatin1Char('0'));
    if (centimes < 0)
        texte.prepend(locale.negativeSign());
    return texte + QStringLiteral(" €");
}

TBelcotaxEcole EcoleAttestations()
{
    TBelcotaxEcole e;
    e.Nom = GlobalParams.NOM_OFFIC;
    e.Adresse = GlobalParams.ADRS_ECOLE;
    e.CodePostal = GlobalParams.CP_ECOLE;
    e.Localite = GlobalParams.LOCA_ECOLE;
    e.Telephone = GlobalParams.TEL_ECOLE;
    e.Email = GlobalParams.MAIL_ECOLE;
    e.Bce = GlobalParams.ECOLE_BCE;
    e.NomDirection = GlobalParams.DIR_NOM;
    e.PrenomDirection = GlobalParams.DIR_PRENOM;
    return e;
}

// Returns an empty string when every element is filled in. Values made only of spaces count as
// missing.
QString AnomalieEcoleAttestations(const TBelcotaxEcole &e)
{
    const std::pair<const QString *, const char *> elements[] = {
        {&e.Nom, "Le nom de l'école est manquant"},
        {&e.Adresse, "L'adresse de l'école est manquante"},
        {&e.CodePostal, "Le code postal de l'école est manquant"},
        {&e.Localite, "La localité de l'école est manquante"},
        {&e.Telephone, "Le téléphone de l'école est manquant"},
        {&e.NomDirection, "Le nom de la direction de l'école est manquante"},
        {&e.PrenomDirection, "Le prénom de la direction de l'école est manquant"},
        {&e.Email, "Le mail de l'école est manquant"},
        {&e.Bce, "Le numéro BCE de l'école est manquant"},
    };
    QString manquant;
    // The loop does not stop at the first gap, so the last missing element in the table is the one
    // reported. If the name and the BCE number are both missing, the message is about the BCE
    // number, which makes the table's order matter.
    for (const auto &[valeur, message] : elements)
        if (valeur->trimmed().isEmpty())
            manquant = QString::fromUtf8(message);
    return manquant.isEmpty() ? QString()
                              : QStringLiteral("L'anomalie suivante a été détectée : \r\n") + manquant;
}

// Returns a single message, or an empty string if nothing is wrong. The child's number is checked
// first, against the birth date, and the adults' numbers are checked only if it passes.
QString AnomalieNissAttestation(const QString &nissEnfant, TDateTime naissance, const QString &nissResponsable1,
                                const QString &nissResponsable2)
{
    QString erreur;
    QString message;
    if (!CheckNationalNumber(nissEnfant, message, naissance)) {
        erreur = QStringLiteral("N° Registre élève : ") + message;
    } else if (!CheckNationalNumber(nissResponsable1, message, TDateTime())) {
        // When the first adult's check fails, the message depends on which numbers are filled in:
        // both blank gives a general message, a filled first number is reported itself, and a
        // blank first number sends the check to the second. If the first number passes, the second
        // is not checked here.
        if (nissResponsable1.trimmed().isEmpty() && nissResponsable2.trimmed().isEmpty())
            erreur = QStringLiteral("N° Registre responsable : ") + message;
        else if (!nissResponsable1.trimmed().isEmpty())
            erreur = QStringLiteral("N° Registre responsable 1 : ") + message;
        else if (!CheckNationalNumber(nissResponsable2, message, TDateTime()))
            erreur = QStringLiteral("N° Registre responsable 2 : ") + message;
    }
    // The comparison uses stripped numbers, so different punctuation cannot hide a match. It runs
    // even after an earlier error and replaces it, and a match with the second adult replaces one
    // with the first. A blank child number is left out, or it would match a blank adult number.
    const QString enfant = ChiffresNiss(nissEnfant);
    if (!enfant.isEmpty()) {
        if (enfant == ChiffresNiss(nissResponsable1))
            erreur = QStringLiteral("N° Registre responsable 1 : Numéro identique à l'élève");
        if (enfant == ChiffresNiss(nissResponsable2))
            erreur = QStringLiteral("N° Registre responsable 2 : Numéro identique à l'élève");
    }
    return erreur;
}

// Zero means no country was found, and it is treated as Belgium, just like 900. Other codes are
// written as plain decimal digits.
QString CodePaysNumerique(int codeNumerique)
{
    return codeNumerique == 0 || codeNumerique == 900 ? kPaysBelgique : QString::number(codeNumerique);
}

// Copies into one structure what the checks, the forms and the printing need from a pupil, so that
// they all work on the same values.
TIdentiteAttestation IdentiteAttestation(TEleve &eleve)
{
    TIdentiteAttestation i;
    i.NomMajuscule = eleve.GetNomMajuscule();
    i.Prenom = eleve.PRENOM;
    i.NomPrenom = eleve.GetNomPrenom();
    i.Naissance = eleve.NAISSANCE_DATE;
    i.Niss = eleve.GetInfo().NISS;
    const tAdresseEleve a = eleve.GetAdresse();
    i.AdresseResponsable1 = eleve.GetAdresseResponsable1();
    i.AdresseResponsable2 = eleve.GetAdresseResponsable2();
    // The street is passed empty, so this line holds only the house and box numbers. The street
    // comes separately from GetAdresseResponsable1.
    i.NumeroResponsable1 = LigneAdresse(QString(), a.NUMERO, a.NUM_BOITE);
    i.NumeroResponsable2 = LigneAdresse(QString(), a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE);
    // Without a school or a country list the code passed on is 0, which CodePaysNumerique turns
    // into Belgium.
    TListePays *pays = eleve.Ecole ? eleve.Ecole->GetListePays() : nullptr;
    i.PaysNumerique = CodePaysNumerique(pays ? pays->GetCodeNumerique(a.CODE_PAYS) : 0);
    i.PaysNumeriqueResponsable2 = CodePaysNumerique(pays ? pays->GetCodeNumerique(a.RESPONSABLE2_CODE_PAYS) : 0);
    i.NomDestinataire = a.NomDestinataire;
    i.PrenomDestinataire = a.PrenomDestinataire;
    i.CodePostal = a.CODE_POSTAL;
    i.Localite = a.LOCALITE;
    i.NissResponsable1 = a.RESPONSABLE1_NISS;
    i.NomResponsable2 = a.RESPONSABLE2_NOM;
    i.PrenomResponsable2 = a.RESPONSABLE2_PRENOM;
    i.CodePostalResponsable2 = a.RESPONSABLE2_CODE_POSTAL;
    i.LocaliteResponsable2 = a.RESPONSABLE2_LOCALITE;
    i.NissResponsable2 = a.RESPONSABLE2_NISS;
    return i;
}

// Builds the identity on the first request and reuses it afterwards, keyed by the pupil's address.
// Later changes to the pupil are not picked up. The loops below finish with the returned reference
// before asking for another pupil.
const TIdentiteAttestation &TIdentitesAttestations::De(TEleve &eleve)
{
    auto it = m_identites.find(&eleve);
    if (it == m_identites.end())
        it = m_identites.insert(&eleve, IdentiteAttestation(eleve));
    return *it;
}

// Compares addresses, not pupil ids, so the lines must point to the same pupil objects as those
// that were verified.
bool TVerificationAttestations::Contient(const TEleve *eleve) const
{
    for (const TAnomalieAttestation &a : Anomalies)
        if (a.Eleve == eleve)
            return true;
    return false;
}

TVerificationAttestations VerifieAttestations(const QList<TLigneAttestation> &lignes,
                                              TIdentitesAttestations &identites, int anneeCourante)
{
    TVerificationAttestations v;
    v.AnomalieEcole = AnomalieEcoleAttestations(EcoleAttestations());
    // A school anomaly ends the check before any pupil is looked at. An empty Anomalies list
    // therefore means that the pupils passed only if AnomalieEcole is empty too.
    if (!v.AnomalieEcole.isEmpty())
        return v;
    for (const TLigneAttestation &ligne : lignes) {
        if (!ligne.Eleve)
            continue;
        const TIdentiteAttestation &i = identites.De(*ligne.Eleve);
        const QString erreur = AnomalieNissAttestation(i.Niss, i.Naissance, i.NissResponsable1, i.NissResponsable2);
        if (erreur.isEmpty())
            continue;
        TAnomalieAttestation a;
        a.Eleve = ligne.Eleve;
        a.NomPrenom = i.NomPrenom;
        a.Classe = ligne.Eleve->Classe ? ligne.Eleve->Classe->GetLibelle() : QString();
        // Only lines from the previous school year show a year; the others get a single space.
        a.Annee = ligne.AnneePrecedente ? QString::number(anneeCourante - 1) : QStringLiteral(" ");
        a.Statut = ligne.Eleve->FlgSortie ? QStringLiteral("Radié") : QStringLiteral(" ");
        a.Erreur = erreur;
        v.Anomalies.append(a);
    }
    return v;
}

namespace {

// Who paid, as the form and the printed attestation name him.
struct TBeneficiaire
{
    QString Nom, Prenom, Niss, Adresse, Numero, CodePostal, Localite, Pays;
};

// The values are matched by position, so their order must follow the field order of TBeneficiaire.
TBeneficiaire BeneficiaireResponsable1(const TIdentiteAttestation &i)
{
    return {i.NomDestinataire,    i.PrenomDestinataire, i.NissResponsable1, i.AdresseResponsable1,
            i.NumeroResponsable1, i.CodePostal,         i.Localite,         i.PaysNumerique};
}

TBeneficiaire BeneficiaireResponsable2(const TIdentiteAttestation &i)
{
    TBeneficiaire b{i.NomResponsable2,      i.PrenomResponsable2, i.NissResponsable2,
                    i.AdresseResponsable2,  i.NumeroResponsable2, i.CodePostalResponsable2,
                    i.LocaliteResponsable2, i.PaysNumeriqueResponsable2};
    // Without a street of his own, the second adult takes the first one's whole address, country
    // included, so that parts of two addresses are never mixed. His name and number stay his own.
    if (i.AdresseResponsable2.trimmed().isEmpty()) {
        b.Adresse = i.AdresseResponsable1;
        b.Numero = i.NumeroResponsable1;
        b.CodePostal = i.CodePostal;
        b.Localite = i.Localite;
        b.Pays = i.PaysNumerique;
    }
    return b;
}

// An absent period gives an empty optional, so a line with one period leaves the form's second
// period unset.
std::optional<TBelcotaxPeriode> PeriodeFiche(const TLigneAttestation &ligne, int index)
{
    if (index >= ligne.Periodes.size())
        return std::nullopt;
    const TPeriodeAttestation &p = ligne.Periodes[index];
    return TBelcotaxPeriode{p.Debut, p.Fin, p.Jours, p.Montant};
}

} // namespace

// Fills one tax form from a line and an identity. National numbers are reduced to their digits,
// and the child is given the first adult's address.
TBelcotaxFiche FicheBelcotax(const TLigneAttestation &ligne, const TIdentiteAttestation &i)
{
    TBelcotaxFiche f;
    f.NissEnfant = ChiffresNiss(i.Niss);
    f.NomEnfant = i.NomMajuscule;
    f.PrenomEnfant = i.Prenom;
    f.NaissanceEnfant = i.Naissance;
    f.AdresseEnfant = RueBelcotax(i.AdresseResponsable1, i.NumeroResponsable1);
    f.CodePostalEnfant = i.CodePostal;
    f.LocaliteEnfant = i.Localite;
    f.PaysEnfant = i.PaysNumerique;
    // The first adult is the beneficiary as soon as his number is filled in. Otherwise the second
    // is used, without testing his number here.
    const TBeneficiaire b = i.NissResponsable1.trimmed().isEmpty() ? BeneficiaireResponsable2(i)
                                                                    : BeneficiaireResponsable1(i);
    f.NissBeneficiaire = ChiffresNiss(b.Niss);
    f.NomBeneficiaire = b.Nom;
    f.PrenomBeneficiaire = b.Prenom;
    f.AdresseBeneficiaire = RueBelcotax(b.Adresse, b.Numero);
    f.CodePostalBeneficiaire = b.CodePostal;
    f.LocaliteBeneficiaire = b.Localite;
    f.PaysBeneficiaire = b.Pays;
    f.Total = ligne.Total;
    f.Periode1 = PeriodeFiche(ligne, 0);
    f.Periode2 = PeriodeFiche(ligne, 1);
    return f;
}

QList<TBelcotaxFiche> FichesBelcotax(const QList<TLigneAttestation> &lignes, const TVerificationAttestations &v,
                                     TIdentitesAttestations &identites)
{
    QList<TBelcotaxFiche> fiches;
    for (const TLigneAttestation &ligne : lignes)
        if (ligne.Eleve && !v.Contient(ligne.Eleve))
            fiches.append(FicheBelcotax(ligne, identites.De(*ligne.Eleve)));
    return fiches;
}

// Prepares the variables shared by all attestations, then one node for each ticked line. Null
// entries, lines without a pupil and pupils with an anomaly are passed over, so there may be fewer
// nodes than ticked lines.
TImpressionAttestations ImpressionAttestations(TEcole &ecole, const QList<const TLigneAttestation *> &cochees,
                                               const TVerificationAttestations &v, TIdentitesAttestations &identites,
                                               int anneeCivile, TDateTime aujourdhui)
{
    TImpressionAttestations impression;
    const TBelcotaxEcole e = EcoleAttestations();
    const QString one = GlobalParams.GARD_ONE_N.trimmed();
    // The certifying body: the childcare office when the school is
    // registered with it, else the school itself.
    const bool parOne = !one.isEmpty();
    // When parOne holds, the certifier's number is left blank and its address is fixed text.
    // Otherwise the certifier fields repeat the school's own details.
    impression.Variables = {
        {QStringLiteral("nomecoleofficiel"), e.Nom},
        {QStringLiteral("AdresseEcole"), e.Adresse},
        {QStringLiteral("CPEcole"), e.CodePostal},
        {QStringLiteral("EcoleBCE"), e.Bce},
        {QStringLiteral("LocaliteEcole"), e.Localite},
        {QStringLiteral("NumeroONE"), one},
        {QStringLiteral("AnneeComptable"), QString::number(anneeCivile)},
        {QStringLiteral("DateJour"), aujourdhui.ToDate().toString(QStringLiteral("dd/MM/yyyy"))},
        {QStringLiteral("CaseONE"), parOne ? QStringLiteral("X") : QString()},
        {QStringLiteral("CertificateurNom"),
         parOne ? QStringLiteral("Office de la Naissance et de l'Enfance") : e.Nom},
        {QStringLiteral("CertificateurBCE"), parOne ? QString() : e.Bce},
        {QStringLiteral("CertificateurAdresse"), parOne ? QStringLiteral("Chaussée de Charleroi, 95") : e.Adresse},
        {QStringLiteral("CertificateurCP"), parOne ? QStringLiteral("1060") : e.CodePostal},
        {QStringLiteral("CertificateurLocalite"), parOne ? QStringLiteral("Bruxelles") : e.Localite},
    };
    const bool sites = ecole.Implantations && ecole.Implantations->Count() > 0;
    for (const TLigneAttestation *ligne : cochees) {
        if (!ligne || !ligne->Eleve || v.Contient(ligne->Eleve))
            continue;
        TEleve &eleve = *ligne->Eleve;
        const TIdentiteAttestation &i = identites.De(eleve);
        TNoeudAttestation noeud;
        noeud.Nom = i.NomDestinataire + u' ' + i.PrenomDestinataire;
        auto &vars = noeud.Variables;
        // A site without its head's name falls back on the school's head.
        QString nomDir = GlobalParams.DIR_NOM;
        QString prenomDir = GlobalParams.DIR_PRENOM;
        QString titreDir = GlobalParams.DIR_FONCT;
        // Name, first name and title are replaced together, so the three always come from the same
        // source. A pupil without a class keeps the school's head.
        if (sites && eleve.Classe)
            if (const TImplantation *site = ecole.Implantations->FindByCode(eleve.Classe->CodeImplantation);
                site && !site->DIRECTION_NOM.trimmed().isEmpty()) {
                nomDir = site->DIRECTION_NOM;
                prenomDir = site->DIRECTION_PRENOM;
                titreDir = site->DIRECTION_FONCTION;
            }
        vars.append({QStringLiteral("NomDirection"), nomDir});
        vars.append({QStringLiteral("PrenomDirection"), prenomDir});
        vars.append({QStringLiteral("TitreDirection"), titreDir});
        // Unlike FicheBelcotax, this also tests the second adult's number. If both are blank, the
        // beneficiary variables are not added to the node at all.
        std::optional<TBeneficiaire> b;
        if (!i.NissResponsable1.trimmed().isEmpty())
            b = BeneficiaireResponsable1(i);
        else if (!i.NissResponsable2.trimmed().isEmpty())
            b = BeneficiaireResponsable2(i);
        if (b) {
            vars.append({QStringLiteral("NomResponsable"), b->Nom});
            vars.append({QStringLiteral("PrenomResponsable"), b->Prenom});
            vars.append({QStringLiteral("NumRegistreParent"), b->Niss});
            vars.append({QStringLiteral("AdresseResponsable"), b->Adresse});
            vars.append({QStringLiteral("CPResponsable"), b->CodePostal});
            vars.append({QStringLiteral("LocaliteResponsable"), b->Localite});
        }
        vars.append({QStringLiteral("NomEleve"), i.NomMajuscule});
        vars.append({QStringLiteral("PrenomEleve"), i.Prenom});
        vars.append({QStringLiteral("NumRegistre"), i.Niss});
        vars.append({QStringLiteral("DateNaissanceEleve"),
                     i.Naissance.IsZero() ? QString() : QLocale().toString(i.Naissance.ToDate(), QLocale::ShortFormat)});
        vars.append({QStringLiteral("AdresseEleve"), i.AdresseResponsable1});
        vars.append({QStringLiteral("CPEleve"), i.CodePostal});
        vars.append({QStringLiteral("LocaliteEleve"), i.Localite});
        // The number joins the pupil's national number, as stored, to the civil year, with a
        // hyphen between them.
        vars.append({QStringLiteral("NumAttestation"), i.Niss + u'-' + QString::number(anneeCivile)});
        vars.append({QStringLiteral("Total"), FormateMontantAttestation(ligne->Total)});
        // At most two periods are written, under the prefixes P1 and P2. With a single period, no
        // P2 variable is added.
        for (qsizetype p = 0; p < ligne->Periodes.size() && p < 2; ++p) {
            const TPeriodeAttestation &periode = ligne->Periodes[p];
            const QString prefixe = p == 0 ? QStringLiteral("P1") : QStringLiteral("P2");
            vars.append({prefixe + QStringLiteral("Date"),
                         DateAttestation(periode.Debut) + QStringLiteral(" au ") + DateAttestation(periode.Fin)});
            vars.append({prefixe + QStringLiteral("Montant"), FormateMontantAttestation(periode.Montant)});
            vars.append({prefixe + QStringLiteral("TotJ"), QString::number(periode.Jours)});
        }
        impression.Noeuds.append(std::move(noeud));
    }
    return impression;
}

// The school's name comes from the global parameters, and only the year's label is read from
// ecole.
QList<QPair<QString, QString>> VariablesAnomaliesAttestations(const TEcole &ecole)
{
    return {{QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC},
            {QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire()}};
}
