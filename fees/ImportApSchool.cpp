/*
 * Turns the bytes of a balance export into rows, links each row to a pupil or a staff member, and
 * stores the card numbers and balances of the linked rows. One vector of rows goes through the
 * whole path: reading fills it, MatchApSchoolPersons sets its Eleve, Membre and Remarques in
 * place, and the transfer acts on those links alone. Matching must therefore come before
 * TransferApSchoolBalances and NonIdentifiesApSchool, which find nothing to do on rows fresh from
 * the reader. Reading and matching write no payment; the transfer does so inside one transaction
 * and restores the card numbers in memory when it fails.
 */
#include "fees/ImportApSchool.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/TextRoutines.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <set>
#include <tuple>

namespace {

// Field numbers of the export.
enum : int {
    // These are zero-based positions in the split line, so 2 is the third column. Columns that are
    // not named here are ignored.
    kApChampNom = 2,
    kApChampPrenom = 3,
    kApChampSolde = 4,
    kApChampPersonnel = 13,
    kApChampProfil = 20,
    kApChampMatricule = 21,
    kApChampNiss = 22,
    kApChampCarte = 23,
};

// CODE_CARTE's width: a longer number could not be stored.
constexpr int kApLongueurCarte = 30;

// A meal account movement of kind "Transfert".
constexpr int kApTypeTransfert = 5;

// Decoding comes before any splitting or comparing. The cast matters where char is signed: byte
// 0x80 would otherwise arrive as a negative value.
QString ApDecodeCp1252(const QByteArray &octets)
{
    QString texte;
    texte.reserve(octets.size());
    for (const char c : octets)
        texte.append(Cp1252Char(static_cast<unsigned char>(c)));
    return texte;
}

// A line with fewer columns than expected reads as if the absent ones were empty. For the balance
// that means refusal, because an empty balance does not parse.
QString ApChamp(const QStringList &champs, int index)
{
    return index < champs.size() ? champs[index] : QString();
}

// The staff column decides when it holds exactly "1"; otherwise the profile does. "prof" counts as
// well as "PROF", whereas STAFF is compared as written. Any other row is treated as a pupil.
bool ApProfilPersonnel(const QStringList &champs)
{
    if (ApChamp(champs, kApChampPersonnel) == QLatin1String("1"))
        return true;
    const QString profil = ApChamp(champs, kApChampProfil);
    const QString majuscules = profil.toUpper();
    return majuscules == QLatin1String("PROF") || profil == QLatin1String("STAFF") ||
           majuscules == QLatin1String("ADMIN") || majuscules == QLatin1String("EDUC");
}

// Removes inner spaces too, so "12 34" becomes "1234". The parameter is a copy, so the row keeps
// the matricule as it was read.
QString ApSansEspaces(QString texte)
{
    texte.remove(QLatin1Char(' '));
    return texte;
}

} // namespace

// The text is normalised first and judged afterwards by a strict pattern. `montant` stays
// untouched when the pattern refuses the text, so callers must test the result before using it.
bool LitSoldeApSchool(const QString &texte, Currency &montant)
{
    static const QRegularExpression forme(QStringLiteral("^-?\\d+(,\\d{1,4})?$"));
    QString t = texte;
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    t = t.trimmed();
    // Trimming again removes the space that stood before the sign: "12,50 €" becomes "12,50 " and
    // then "12,50". Only one euro sign is taken off.
    if (t.endsWith(QChar(0x20AC)))
        t = t.chopped(1).trimmed();
    // Needs at least one digit, then at most one comma followed by one to four decimals. "1
    // 234,50", "1.50", "+5" and an empty text are all refused.
    if (!forme.match(t).hasMatch())
        return false;
    bool ok = false;
    montant = Currency::FromString(t, &ok);
    return ok;
}

// Rows are collected locally and returned only at the end, so an exception on a late line leaves
// the caller with none of the earlier ones. Fields are cut at each ";" without any quoting rule.
std::vector<TLigneApSchool> ReadApSchoolExport(const QByteArray &octets, bool ignorerSoldeZero)
{
    const QStringList lignes = ApDecodeCp1252(octets).split(QLatin1Char('\n'));
    std::vector<TLigneApSchool> resultat;
    for (int n = 1; n < lignes.size(); ++n) {
        QString ligne = lignes[n];
        if (ligne.endsWith(QLatin1Char('\r')))
            ligne.chop(1);
        if (ligne.trimmed().isEmpty())
            continue;
        const QStringList champs = ligne.split(QLatin1Char(';'));
        TLigneApSchool l;
        l.Ligne = n + 1;
        l.Solde = ApChamp(champs, kApChampSolde);
        if (!LitSoldeApSchool(l.Solde, l.Montant))
            throw EFichierApSchool(QStringLiteral("Ligne %1 du fichier APSchool : le solde « %2 » n'est pas un "
                                                  "montant valide. Aucune ligne n'a été chargée.")
                                       .arg(l.Ligne)
                                       .arg(l.Solde));
        // This comes after the balance check and before the card check. An unreadable balance thus
        // refuses the file whatever the option, while an overlong card number on a dropped line
        // does not.
        if (ignorerSoldeZero && l.Montant.IsZero())
            continue;
        l.Nom = ApChamp(champs, kApChampNom);
        l.Prenom = ApChamp(champs, kApChampPrenom);
        l.Personnel = ApProfilPersonnel(champs);
        l.Matricule = ReplaceControlCharsBySpace(ApChamp(champs, kApChampMatricule)).trimmed();
        l.Niss = ReplaceControlCharsBySpace(ApChamp(champs, kApChampNiss)).trimmed();
        // Only the length is tested, not that the characters are digits: "1234567890" becomes
        // "01234567890". Other lengths pass unchanged.
        if (l.Niss.size() == 10)
            l.Niss.prepend(QLatin1Char('0'));
        if (!l.Matricule.isEmpty())
            l.MatriculeNiss = l.Matricule;
        else if (!l.Niss.isEmpty())
            l.MatriculeNiss = l.Niss;
        else
            l.MatriculeNiss = QStringLiteral(" ");
        l.NumeroCarte = ReplaceControlCharsBySpace(ApChamp(champs, kApChampCarte)).trimmed();
        if (l.NumeroCarte.size() > kApLongueurCarte)
            throw EFichierApSchool(QStringLiteral("Ligne %1 du fichier APSchool : le numéro de carte dépasse %2 "
                                                  "caractères. Aucune ligne n'a été chargée.")
                                       .arg(l.Ligne)
                                       .arg(kApLongueurCarte));
        resultat.push_back(std::move(l));
    }
    return resultat;
}

std::vector<TLigneApSchool> ReadApSchoolFile(const QString &chemin, bool ignorerSoldeZero)
{
    // Opened without text mode, so the bytes arrive as stored and the reader removes the "\r" of
    // each line itself.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw EFichierApSchool(QStringLiteral("Le fichier APSchool est déjà ouvert dans une autre application.\r\n"
                                              "Veuillez fermer cette application et recommencer l'opération."));
    return ReadApSchoolExport(fichier.readAll(), ignorerSoldeZero);
}

// Links and remarks are cleared first, so the same rows can be matched again after an option
// changes. The staff list is fetched at the first staff row and reused, and not at all for a file
// of pupils only.
TComptesApSchool MatchApSchoolPersons(TEcole &ecole, std::vector<TLigneApSchool> &lignes,
                                      const TOptionsApSchool &options)
{
    TComptesApSchool comptes;
    TPersonnels *personnels = nullptr;
    for (TLigneApSchool &l : lignes) {
        l.Eleve = nullptr;
        l.Membre = nullptr;
        l.Remarques.clear();
        if (l.Personnel) {
            if (!personnels)
                personnels = ecole.GetPersonnels();
            l.Membre = personnels->FindByMatricule(ApSansEspaces(l.Matricule));
            if (!l.Membre && options.RechercheNom)
                l.Membre = personnels->FindByNomPrenom(l.Nom, l.Prenom, true);
        } else {
            // Each search runs only when the one before found nothing, so an identifier wins over
            // a name. The name is tried last, and only on request.
            l.Eleve = ecole.GetEleveByMatricule(l.Matricule);
            if (!l.Eleve)
                l.Eleve = ecole.GetEleveByMatriculeControle(l.Matricule);
            if (!l.Eleve)
                l.Eleve = ecole.GetEleveByNiss(l.Niss);
            if (!l.Eleve && options.RechercheNom)
                l.Eleve = ecole.GetEleveByNomPrenom(l.Nom, l.Prenom);
        }
        ++comptes.Personnes;
        // An identified row with a zero balance, or a negative one while SoldesNegatifs is off, is
        // counted in Personnes alone. Balances 10, 0 and -5 of known persons plus one unknown
        // person then give 4 persons, 1 positive, 0 negative and 1 unknown.
        if (l.Identifie()) {
            if (l.Montant > Currency())
                ++comptes.Positifs;
            else if (l.Montant < Currency() && options.SoldesNegatifs)
                ++comptes.Negatifs;
        } else {
            l.Remarques = l.Personnel ? kPersonnelInconnu : kEleveInconnu;
            ++comptes.Inconnues;
        }
    }
    return comptes;
}

namespace {

// Person and amount of a balance payment: pupil, staff member, raw amount.
using TApCleSolde = std::tuple<int, int, std::int64_t>;

// Collects the keys of the year's payments that bear the transfer remark. Amounts are compared by
// their raw integer, so equality is exact.
std::set<TApCleSolde> SoldesDejaTransferes(int annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, MONTANT FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = "
                               ":iAnnee AND REMARQUE = :sRemarque"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sRemarque")).SetAsString(kRemarqueTransfertApSchool);
    q.Open();
    std::set<TApCleSolde> cles;
    for (; !q.Eof(); q.Next())
        cles.insert({q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(),
                     q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger(),
                     q.FieldByName(QStringLiteral("MONTANT")).AsCurrency().Raw()});
    return cles;
}

// One payment waiting to be written. The id that does not apply is 0, as in the key used to detect
// duplicates.
struct TSoldeAEcrire
{
    int eleveId;
    int personnelId;
    Currency montant;
};

// Opens no transaction of its own: the caller must hold one, so that these rows and the card
// numbers succeed or fail together.
void ApEcritSoldes(const std::vector<TSoldeAEcrire> &soldes, const TOptionsApSchool &options, int annee)
{
    if (soldes.empty())
        return;
    // One call reserves the numbers for the whole batch, and `id++` walks through them: three
    // balances starting at 101 take 101, 102 and 103. The early return above avoids asking for an
    // empty batch.
    int id = DataModule1->NextCounters(QStringLiteral("REPAS_PAIEMENT"), int(soldes.size()));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral(
        "INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, DATE_PAIEMENT, "
        "TYPE_PAIEMENT, REMARQUE, EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, FLG_CPAS, PARENT_PAIEMENT_ID, "
        "TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, PAIEMENT_BY_ID, FLG_REPORT_QUIO, MONTANT_ORIGINEL) VALUES "
        "(:iId, :iEleve, :iPersonnel, :nMontant, :dtPaiement, :iType, :sRemarque, 0, :iAnnee, 0, 0, 0, 0, 0, 0, 0, "
        ":nOriginel)"));
    q.SetKeepPrepared(true);
    for (const TSoldeAEcrire &s : soldes) {
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id++);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(s.eleveId);
        q.ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(s.personnelId);
        q.ParamByName(QStringLiteral("nMontant")).SetAsCurrency(s.montant);
        q.ParamByName(QStringLiteral("dtPaiement")).SetAsDateTime(options.DateMouvement);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(kApTypeTransfert);
        q.ParamByName(QStringLiteral("sRemarque")).SetAsString(kRemarqueTransfertApSchool);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("nOriginel")).SetAsCurrency(Currency());
        q.ExecSQL();
    }
}

} // namespace

int TransferApSchoolBalances(TEcole &ecole, const std::vector<TLigneApSchool> &lignes,
                             const TOptionsApSchool &options)
{
    // The meal account is written: its rights first, before any card number.
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    if (options.TransfertPersonnel)
        ExigeDroit({.Module = ModuleDroit::Personnel});
    // The former card numbers are kept outside the try block so that the handler can still reach
    // them.
    std::vector<std::pair<TEleve *, QString>> cartesEleves;
    std::vector<std::pair<TPersonnel *, QString>> cartesPersonnel;
    std::vector<TSoldeAEcrire> soldes;
    try {
        WithDistributorErrors([&] {
            TSaveTransaction tx;
            std::set<TApCleSolde> deja = SoldesDejaTransferes(ecole.AnneeScolaire);
            for (const TLigneApSchool &l : lignes) {
                // The link, the kind of row and the matching option must all agree. Since `!eleve
                // && !membre` skips the row, the later tests on `eleve` alone can take the other
                // case to be a staff member.
                const bool eleve = l.Eleve && !l.Personnel && options.TransfertEleves;
                const bool membre = l.Membre && l.Personnel && options.TransfertPersonnel;
                if (!eleve && !membre)
                    continue;
                // An empty number in the file says nothing of the card: the stored one stays.
                if (!l.NumeroCarte.isEmpty()) {
                    if (eleve) {
                        // The old number is saved before the setter runs, so it can be put back
                        // even if the setter itself throws.
                        cartesEleves.emplace_back(l.Eleve, l.Eleve->CODE_CARTE);
                        l.Eleve->SetCodeCarte(l.NumeroCarte);
                    } else {
                        cartesPersonnel.emplace_back(l.Membre, l.Membre->CodeCarte);
                        l.Membre->SetCodeCarte(l.NumeroCarte);
                    }
                }
                // Placed after the card step on purpose: a row with a zero or excluded balance
                // still updates its card number.
                if (!(l.Montant > Currency() || (l.Montant < Currency() && options.SoldesNegatifs)))
                    continue;
                const TSoldeAEcrire s{eleve ? l.Eleve->ELEVE_ID : 0, eleve ? 0 : l.Membre->Id, l.Montant};
                const TApCleSolde cle{s.eleveId, s.personnelId, s.montant.Raw()};
                if (deja.count(cle))
                    continue;
                // Adding the key at once also catches repeats within the file: two rows of 12,50
                // for one pupil give one payment, while 12,50 and 10,00 give two.
                deja.insert(cle);
                soldes.push_back(s);
            }
            ApEcritSoldes(soldes, options, ecole.AnneeScolaire);
            tx.Commit();
        });
    } catch (...) {
        // The rollback took the numbers back from the database; memory follows.
        for (auto it = cartesEleves.rbegin(); it != cartesEleves.rend(); ++it)
            it->first->CODE_CARTE = it->second;
        // Both lists are undone from the end because a person may appear twice. If A was replaced
        // by B and then by C, the saved values are A and B, and going backwards leaves A.
        for (auto it = cartesPersonnel.rbegin(); it != cartesPersonnel.rend(); ++it)
            it->first->CodeCarte = it->second;
        throw;
    }
    // Runs after the commit and outside the try block, so an exception here cannot put old card
    // numbers back in memory over committed ones.
    if (!soldes.empty())
        if (IPaiementsModule *repas = PaiementsModule(TModulePaiement::Repas))
            repas->Oublie(ecole);
    return int(soldes.size());
}

// Selects by the remark text that matching wrote. The result points into `lignes` and is valid
// only while that vector is neither resized nor destroyed. Zero balances are left out, so the list
// can be shorter than the Inconnues count.
std::vector<const TLigneApSchool *> NonIdentifiesApSchool(const std::vector<TLigneApSchool> &lignes,
                                                          bool personnel)
{
    const QString &remarque = personnel ? kPersonnelInconnu : kEleveInconnu;
    std::vector<const TLigneApSchool *> liste;
    for (const TLigneApSchool &l : lignes)
        if (l.Remarques == remarque && !l.Montant.IsZero())
            liste.push_back(&l);
    return liste;
}
