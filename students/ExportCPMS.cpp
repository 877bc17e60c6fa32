/*
 * Writes a semicolon-separated, Windows-1252 file of pupils with their contact details, one line
 * each under a fixed header. The pupils come from the class lists; their addresses and the country
 * names are loaded in bulk before the first line is written. Each value is first quoted as a
 * field, then encoded to bytes, and the lines gather in a buffer flushed to the device in blocks.
 * A failed write travels as an exception up to the saving function, which abandons the file and
 * shows the message. The count of replaced characters runs through the whole export and ends in a
 * warning.
 */
#include "students/ExportCPMS.h"

#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/SafeFileName.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QIODevice>
#include <QSaveFile>

// The 17 titles stand in the order of the 17 ajoute calls in EcritFichierCpms; a column added,
// moved or removed must change in both places.
const QString EnteteCpms = QStringLiteral(
    "Nom;Prénom;Numéro National;Classe;Téléphone 1 Responsable 1;Téléphone 2 Responsable 1;"
    "Téléphone 3 Responsable 1; Email Responsable 1; Téléphone 1 Responsable 2;Téléphone 2 Responsable 2;"
    "Téléphone 3 Responsable 2;Email Responsable 2;Adresse; Numéro; Code Postal; Localite; Pays");

namespace {

// The address fields the file shows, by column of ADRESSE.
struct CpmsAdresse
{
    QString telDomicile, telBureau, telephone3, mail;
    QString resp2Tel1, resp2Tel2, resp2Tel3, resp2Mail;
    QString adresse, numero, codePostal, localite, codePays;
};

QHash<QString, QString> CpmsLibellesPays()
{
    // Codes compared without regard to case, the first of two codes that
    // differ by case only winning, as the pupil's address reads them.
    QHash<QString, QString> libelles;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CODE_PAYS, LIBELLE_PAYS FROM LISTE_PAYS ORDER BY CODE_PAYS"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString code = q.Fields(0).AsString().toUpper();
        // Keys are stored in upper case, so a lookup must convert its code too, as
        // EcritFichierCpms does.
        if (!libelles.contains(code))
            libelles.insert(code, q.Fields(1).AsString());
    }
    return libelles;
}

// The addresses of the pupils' years, one statement a year: a join on the
// year's study rows costs less than binding thousands of identifiers.
QHash<int, CpmsAdresse> CpmsAdresses(const QList<TEleve *> &eleves)
{
    QHash<int, CpmsAdresse> adresses;
    QList<int> annees;
    for (const TEleve *e : eleves)
        if (e->ELEVE_ID > 0 && !annees.contains(e->AnneeScolaire))
            annees.append(e->AnneeScolaire);
    for (const int annee : annees) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, TEL_DOMICILE, TEL_BUREAU, TELEPHONE3, MAIL, RESPONSABLE2_TELEPHONE1, "
            "RESPONSABLE2_TELEPHONE2, RESPONSABLE2_TELEPHONE3, RESPONSABLE2_MAIL, ADRESSE, NUMERO, "
            "CODE_POSTAL2, LOCALITE, CODE_PAYS FROM ADRESSE"));
        // This fetches every pupil with a study row that year, not just those asked for; the extra
        // entries are simply never looked up.
        q.SQL().Add(QStringLiteral(
            "WHERE ELEVE_ID IN (SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :nAnnee)"));
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(annee);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int id = q.Fields(0).AsInteger();
            // A pupil with study rows in two of the years comes back twice; the first row read is
            // kept.
            if (adresses.contains(id))
                continue;
            CpmsAdresse a;
            a.telDomicile = q.Fields(1).AsString();
            a.telBureau = q.Fields(2).AsString();
            a.telephone3 = q.Fields(3).AsString();
            a.mail = q.Fields(4).AsString();
            a.resp2Tel1 = q.Fields(5).AsString();
            a.resp2Tel2 = q.Fields(6).AsString();
            a.resp2Tel3 = q.Fields(7).AsString();
            a.resp2Mail = q.Fields(8).AsString();
            a.adresse = q.Fields(9).AsString();
            a.numero = q.Fields(10).AsString();
            a.codePostal = q.Fields(11).AsString();
            a.localite = q.Fields(12).AsString();
            a.codePays = q.Fields(13).AsString();
            adresses.insert(id, a);
        }
    }
    return adresses;
}

bool CpmsCommenceParFormule(const QString &valeur)
{
    if (valeur.isEmpty())
        return false;
    const QChar c = valeur.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

void CpmsEcrit(QIODevice &flux, const QByteArray &octets)
{
    // A short write counts as a failure too, so a truncated file is never taken for a complete
    // one.
    if (flux.write(octets) != octets.size())
        throw Exception(flux.errorString());
}

} // namespace

QList<TEleve *> ElevesCpmsClasses(const QList<TClasse *> &classes)
{
    QList<TEleve *> eleves;
    for (const TClasse *classe : classes)
        for (int s = 0; s < classe->NbEleves(); ++s)
            if (TEleve *e = classe->GetEleve(s); e && !e->FlgSortie)
                eleves.append(e);
    return eleves;
}

QList<TEleve *> ElevesCpmsEcole(const TEcole &ecole)
{
    QList<TClasse *> classes;
    for (int i = 0; i < ecole.NbClasses(); ++i)
        classes.append(ecole.GetClasse(i));
    return ElevesCpmsClasses(classes);
}

QString ChampCpms(const QString &valeur, bool formuleTexte)
{
    const QChar guillemet = QLatin1Char('"');
    // A spreadsheet reads ="0470" as text and keeps the leading zero, where a bare 0470 would
    // become a number. The same form keeps a value starting with =, +, - or @ from being
    // evaluated, even in a column not marked as text.
    if (formuleTexte || CpmsCommenceParFormule(valeur)) {
        // The formula ="value" with its quotes doubled inside the string,
        // then the whole field quoted for the file: every quote doubled again.
        QString formule = QStringLiteral("=\"");
        for (const QChar c : valeur) {
            formule += c;
            if (c == guillemet)
                formule += c;
        }
        formule += guillemet;
        // Traced for 0470: the formula ="0470" becomes =""0470"" here and "=""0470""" once
        // enclosed. A quote inside the value ends up as four.
        formule.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return guillemet + formule + guillemet;
    }
    // Only a separator, a quote or a line break would split or garble the field, so other values
    // go out bare. The value A;"B" becomes "A;""B""".
    const bool aQuoter = valeur.contains(QLatin1Char(';')) || valeur.contains(guillemet) ||
                         valeur.contains(QLatin1Char('\r')) || valeur.contains(QLatin1Char('\n'));
    if (!aQuoter)
        return valeur;
    QString quote = valeur;
    quote.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return guillemet + quote + guillemet;
}

QByteArray EncodeCpms(const QString &texte, int &remplaces)
{
    QByteArray octets;
    octets.reserve(texte.size());
    for (int i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        // A character beyond the first plane is two code units but one
        // character for the reader of the end message.
        if (c.isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate()) {
            octets.append('?');
            ++remplaces;
            // Steps over the low half, so that the pair gives one "?" and counts once.
            ++i;
            continue;
        }
        const int code = Cp1252Code(c);
        // A negative code means the character has no place in the code page; the "?" keeps one
        // byte per character and the count lets the user be told.
        if (code < 0) {
            octets.append('?');
            ++remplaces;
        } else {
            octets.append(char(code));
        }
    }
    return octets;
}

TResultatCpms EcritFichierCpms(const QList<TEleve *> &eleves, QIODevice &flux)
{
    TResultatCpms resultat;
    const QHash<int, CpmsAdresse> adresses = CpmsAdresses(eleves);
    // Without a single address there is no country code to translate, so the second query is
    // spared.
    const QHash<QString, QString> pays = adresses.isEmpty() ? QHash<QString, QString>() : CpmsLibellesPays();
    // Labels are kept per class object, so GetLibelle runs once for a class however many of its
    // pupils are listed.
    QHash<const TClasse *, QString> libellesClasses;

    const QByteArray finLigne("\r\n");
    // The header skips ChampCpms: its semicolons are real separators and quoting would turn the
    // line into one field.
    QByteArray tampon = EncodeCpms(EnteteCpms, resultat.Remplaces) + finLigne;
    const auto ajoute = [&tampon, &resultat](const QString &valeur, bool formule, bool premier = false) {
        if (!premier)
            tampon.append(';');
        tampon.append(EncodeCpms(ChampCpms(valeur, formule), resultat.Remplaces));
    };
    for (TEleve *e : eleves) {
        QString classe;
        if (e->Classe) {
            auto it = libellesClasses.find(e->Classe);
            if (it == libellesClasses.end())
                it = libellesClasses.insert(e->Classe, e->Classe->GetLibelle());
            classe = it.value();
        }
        // A pupil without an address gets an empty record here, so his line still has all its
        // columns and the later ones do not shift.
        const CpmsAdresse a = adresses.value(e->ELEVE_ID);
        ajoute(e->NOM, false, true);
        ajoute(e->PRENOM, false);
        // True marks the columns to be kept as text: national number, telephones and postal code.
        ajoute(e->GetInfo().NISS, true);
        ajoute(classe, false);
        ajoute(a.telDomicile, true);
        ajoute(a.telBureau, true);
        ajoute(a.telephone3, true);
        ajoute(a.mail, false);
        ajoute(a.resp2Tel1, true);
        ajoute(a.resp2Tel2, true);
        ajoute(a.resp2Tel3, true);
        ajoute(a.resp2Mail, false);
        ajoute(a.adresse, false);
        ajoute(a.numero, false);
        ajoute(a.codePostal, true);
        ajoute(a.localite, false);
        // A code missing from LISTE_PAYS gives an empty country, not the bare code.
        ajoute(IsBlank(a.codePays) ? QString() : pays.value(a.codePays.toUpper()), false);
        tampon.append(finLigne);
        ++resultat.Lignes;
        // Flushing at 65536 bytes bounds the memory used, whatever the number of pupils; the test
        // comes after a whole line.
        if (tampon.size() >= 1 << 16) {
            CpmsEcrit(flux, tampon);
            tampon.clear();
        }
    }
    // Writes what is left below the threshold; with no pupils, that is the header alone.
    CpmsEcrit(flux, tampon);
    return resultat;
}

QString NomFichierCpms(const QString &fase, const QDate &jour)
{
    // The school code comes from the database: it names a file, not a path.
    return SafeFileName(QStringLiteral("Ecole %1 - Exportation CPMS du %2-%3-%4")
                            .arg(fase)
                            .arg(jour.day())
                            .arg(jour.month())
                            .arg(jour.year()));
}

bool EnregistreFichierCpms(const QString &chemin, const QList<TEleve *> &eleves, TResultatCpms *resultat)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so an earlier export of
    // the same name survives a failure.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
        const QString erreur = fichier.errorString();
        // 32 is the system's code of a file another program holds open.
        if (erreur.contains(QStringLiteral("32")))
            ShowError(QStringLiteral("Un fichier portant le même nom est déjà ouvert dans une autre application.") +
                      CRLF + QStringLiteral("Veuillez fermer cette application et recommencer l'exportation."));
        else
            ShowError(QStringLiteral("Une erreur s'est produite pendant la création du fichier.") + CRLF +
                      QStringLiteral("Le code d'erreur est :") + erreur);
        return false;
    }
    // Filled apart from the caller's result, which therefore stays untouched when the export
    // fails.
    TResultatCpms ecrit;
    QString erreur;
    try {
        ecrit = EcritFichierCpms(eleves, fichier);
        if (!fichier.commit())
            erreur = fichier.errorString();
    } catch (const Exception &e) {
        // Drops the partial content: the destination must not receive half an export.
        fichier.cancelWriting();
        erreur = e.Message();
    }
    if (!erreur.isEmpty()) {
        ShowError(QStringLiteral("Une erreur s'est produite pendant la création du fichier.") + CRLF +
                  QStringLiteral("Le code d'erreur est :") + erreur);
        return false;
    }
    if (resultat)
        *resultat = ecrit;
    // Replaced characters are no failure: the file is already in place, and the function still
    // returns true after the warning.
    if (ecrit.Remplaces > 0)
        ShowWarning(QStringLiteral("Le fichier a été créé, mais %1 caractère(s) absent(s) de la page de codes "
                                   "Windows-1252 y ont été remplacés par \"?\".")
                        .arg(ecrit.Remplaces));
    return true;
}
