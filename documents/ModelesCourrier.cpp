/*
 * Loads and saves letter templates, one row of DOCUMENTS each, and builds the field list and
 * sample values for editing and previewing them. What LitModeleCourrier returned is meant to come
 * back to EnregistreModeleCourrier as the content shown, so that a save can be checked against
 * what the user saw. The remaining functions touch no template row: they list insertable fields,
 * give a made-up pupil's values and set the variables of a sample bank transfer.
 */
#include "documents/ModelesCourrier.h"

#include "core/MajConditionnee.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/ReportVariables.h"
#include "documents/Class_DocUsers.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDate>

TContenuModeleCourrier LitModeleCourrier(TDatabase &db, const QString &code)
{
    TContenuModeleCourrier m;
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT CONTENU, FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    // No row gives the default content back; Existe is set only below, so a template that exists
    // but is empty can be told from one that was never made.
    if (q.IsEmpty())
        return m;
    m.Existe = true;
    // RTF is 7-bit text: its bytes are the stored characters.
    m.Contenu = q.Fields(0).AsString().toLatin1();
    // Only the value 1 asks for the address; null and any other number count as no.
    m.Adresse = !q.Fields(1).IsNull() && q.Fields(1).AsInteger() == 1;
    return m;
}

bool EnregistreModeleCourrier(TDatabase &db, const TDescriptionModelesCourrier &modeles, const QString &code,
                              const TContenuModeleCourrier &affiche, const QByteArray &contenu, bool adresse)
{
    // The right is asked for before a transaction is opened or a row touched.
    ExigeDroit(modeles.Droit);
    const QList<std::pair<QString, QVariant>> cle{{QStringLiteral("CODE_DOC"), code}};
    const QString libelleModele = QString::fromUtf8(modeles.LibelleContenu);
    const QString libelleAdresse = QStringLiteral("Imprimer l'adresse de l'élève");
    // Each entry holds the column, its label, the value shown and the new value. For a template
    // that did not exist, the shown values are an empty text and 0. fromLatin1 mirrors the
    // toLatin1 of the reading, so 7-bit RTF comes back as the very text that was stored.
    const QList<TColonneAffichee> colonnes{
        {QStringLiteral("CONTENU"), libelleModele,
         affiche.Existe ? QVariant(QString::fromLatin1(affiche.Contenu)) : QVariant(QString()),
         QString::fromLatin1(contenu)},
        {QStringLiteral("FLG_ADRESSE"), libelleAdresse, affiche.Existe && affiche.Adresse ? 1 : 0,
         adresse ? 1 : 0}};
    // Joins a transaction the caller already has open, and then leaves its commit or rollback to
    // the caller, even after an exception. StartTransaction stands outside the try, so a failed
    // start triggers no rollback.
    const bool propre = !db.InTransaction();
    if (propre)
        db.StartTransaction();
    bool cree = false;
    try {
        if (affiche.Existe) {
            // The row was there when shown and is gone now: the save is reported as a conflict
            // instead of making the template again.
            if (MajConditionnee(QStringLiteral("DOCUMENTS"), cle, colonnes) == TMajConditionnee::LigneAbsente)
                throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage({libelleModele}));
        } else {
            // The description comes from the model list and is written only with a new row; later
            // saves change just the two columns above. A code missing from the list gives an empty
            // description.
            QString description;
            for (const TModeleCourrier &m : modeles.Modeles)
                if (code == QLatin1String(m.Code))
                    description = QString::fromUtf8(m.Libelle);
            TQuery ajout(&db);
            // A row with the same key makes this insert affect zero rows instead of raising an
            // error, and RowsAffected then tells which of the two happened.
            ajout.SQL().Add(QStringLiteral(
                "INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                "VALUES (:sCode, :sDescription, :sContenu, :iAdresse) ON CONFLICT DO NOTHING"));
            ajout.ParamByName(QStringLiteral("sCode")).SetAsString(code);
            ajout.ParamByName(QStringLiteral("sDescription")).SetAsString(description);
            ajout.ParamByName(QStringLiteral("sContenu")).SetAsString(QString::fromLatin1(contenu));
            ajout.ParamByName(QStringLiteral("iAdresse")).SetAsInteger(adresse ? 1 : 0);
            ajout.ExecSQL();
            cree = ajout.RowsAffected() > 0;
            // Made meanwhile by another workstation: kept unless still empty.
            if (!cree)
                MajConditionnee(QStringLiteral("DOCUMENTS"), cle, colonnes);
        }
        // Inside the try, so that a failing commit is rolled back and passed on as well.
        if (propre)
            db.Commit();
    } catch (...) {
        if (propre)
            db.Rollback();
        throw;
    }
    // True only when this call inserted the row; an update gives false, also when the row appeared
    // between the reading and the insert.
    return cree;
}

// Pairs of the label and the bracketed field to insert. The names in brackets must match the value
// names exactly, such as "[Prenom]" without its accent for the label "Prénom". The caller's own
// fields follow the common ones, and duplicates are not removed.
QList<QPair<QString, QString>> ChampsEleveCourrier(const QList<QPair<QString, QString>> &suite)
{
    QList<QPair<QString, QString>> champs{
        {QStringLiteral("Nom"), QStringLiteral("[Nom]")},
        {QStringLiteral("Prénom"), QStringLiteral("[Prenom]")},
        {QStringLiteral("Nom responsable"), QStringLiteral("[NomResponsable]")},
        {QStringLiteral("Prénom responsable"), QStringLiteral("[PrenomResponsable]")},
        {QStringLiteral("Adresse"), QStringLiteral("[Adresse]")},
        {QStringLiteral("Code Postal"), QStringLiteral("[CodePostal]")},
        {QStringLiteral("Localité"), QStringLiteral("[Localite]")},
        {QStringLiteral("Année Scolaire"), QStringLiteral("[AnneeScolaire]")},
        {QStringLiteral("Classe"), QStringLiteral("[Classe]")},
        {QStringLiteral("Communication structurée"), QStringLiteral("[CommunicationStructuree]")},
        {QStringLiteral("N° Compte bancaire école"), QStringLiteral("[CompteBancaireEcole]")},
    };
    return champs + suite;
}

// Values for a preview without a real pupil; only the class and the address flag come from the
// caller. The flag is passed as the text "1" or "0".
QList<QPair<QString, QString>> ValeursEleveApercuCourrier(bool adresse, const QString &classe,
                                                          const QList<QPair<QString, QString>> &suite)
{
    // The same address appears under the pupil's names and the responsible person's, so a template
    // using either set is filled.
    const QList<QPair<QString, QString>> valeurs{
        {QStringLiteral("COORDONNEE"), adresse ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("Classe"), classe},
        {QStringLiteral("Nom"), QStringLiteral("EXEMPLE")},
        {QStringLiteral("Prenom"), QStringLiteral("Lucie")},
        {QStringLiteral("PrenomResponsable"), QStringLiteral("Marc")},
        {QStringLiteral("NomResponsable"), QStringLiteral("EXEMPLE")},
        {QStringLiteral("Adresse"), QStringLiteral("Rue des Exemples 12")},
        {QStringLiteral("CodePostal"), QStringLiteral("5000")},
        {QStringLiteral("Localite"), QStringLiteral("Namur")},
        {QStringLiteral("PaysResponsable"), QStringLiteral("Belgique")},
        {QStringLiteral("AdresseResponsable"), QStringLiteral("Rue des Exemples 12")},
        {QStringLiteral("CPResponsable"), QStringLiteral("5000")},
        {QStringLiteral("LocaliteResponsable"), QStringLiteral("Namur")},
    };
    return valeurs + suite;
}

void VariablesVirementApercu(TReportVariables &variables, const TVirementApercu &virement, TDateTime today)
{
    SetTextCharVariables(QStringLiteral("CB"), virement.Compte, 16, variables);
    SetTextCharVariables(QStringLiteral("BIC"), virement.Bic, 8, variables);
    SetTextCharVariables(QStringLiteral("NOM"), virement.Nom, 26, variables);
    SetTextCharVariables(QStringLiteral("1ADRESSE"), virement.Adresse, 26, variables);
    // Postcode and town share one line with a space between them: "5000" and "Namur" give "5000
    // Namur".
    SetTextCharVariables(QStringLiteral("2ADRESSE"),
                         virement.CodePostal + QLatin1Char(' ') + virement.Localite, 26, variables);
    SetTextCharVariables(QStringLiteral("COMMUNICATION"), virement.Communication, 34, variables);
    // A fixed sample date, not the caller's today: 1 January 2020 gives "010120", exactly the six
    // characters asked for.
    SetTextCharVariables(QStringLiteral("DATE"), QDate(2020, 1, 1).toString(QStringLiteral("ddMMyy")), 6,
                         variables);
    // An empty amount goes through the text routine, so the amount routine is never handed an
    // empty string. Prefix and count are the same in both branches and must stay so.
    if (virement.Montant.isEmpty())
        SetTextCharVariables(QStringLiteral("EURO"), QString(), 10, variables);
    else
        SetAmountDigitVariables(QStringLiteral("EURO"), virement.Montant, 10, variables);
    // These values and DateJour use the day the caller passes rather than the clock, so one
    // preview keeps to a single date.
    for (const auto &[name, value] : DocUserSchoolVariables(today))
        variables.SetVariable(name, value);
    variables.SetVariable(QStringLiteral("DateJour"), FormatDateShort(today));
}
