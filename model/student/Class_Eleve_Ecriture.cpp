// The writers of the pupil's ELEVES, ADRESSE and INFO_ELEVE rows, and the
// photo reader.
#include "model/student/Class_Eleve.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/student/EcritureEleve.h"

#include <QImage>
#include <QRandomGenerator>
#include <optional>

namespace EcritureEleve {

namespace {
// Counts the calls to Ecrit, the only place that changes it.
int g_generationEcritures = 0;
} // namespace

// Lets a reader detect that a write was started since it last looked: if it kept 41 and now gets
// 42, one call to Ecrit began in between. The number says nothing of success, as refused and
// failed writes count too.
int GenerationEcritures()
{
    return g_generationEcritures;
}

// Runs work inside a transaction and treats a result of 0 as a failure, reported with aucuneLigne.
// Failures of type Exception are shown to the user and then rethrown, so statements placed after a
// call to Ecrit run only when the write went through. The setters rely on this to update their
// fields last.
void Ecrit(const std::function<int()> &work, const QString &aucuneLigne)
{
    // Advanced before anything can fail, so that even an attempt that stops halfway is noticed.
    ++g_generationEcritures;
    TDatabase *db = DataModule1->DBItm;
    bool propre = false;
    try {
        // Inside the try so that a refusal is shown like any other failure. At that point propre
        // is still false and no rollback is attempted.
        ExigeDroit();
        if (!db->Connected())
            db->Open();
        // Only the call that starts the transaction ends it. When one is already open, Ecrit
        // neither commits nor rolls back: the exception reaches the code that opened it, which has
        // to decide. The connection must be open before this test.
        propre = !db->InTransaction();
        if (propre)
            db->StartTransaction();
        // Thrown before the commit, so that whatever work did is rolled back with it.
        if (work() == 0)
            throw Exception(aucuneLigne);
        if (propre)
            db->Commit();
    } catch (const Exception &e) {
        // Tested again because the failure may come from StartTransaction itself, or from a commit
        // that already closed the transaction.
        if (propre && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (const Exception &) {
                // The first failure is the one to report.
            }
        }
        // Shown after the rollback, so the transaction started here is not held open while the
        // user reads the message.
        ShowError(kAucuneMiseAJour + QStringLiteral("\r\n") + e.Message());
        throw;
    }
}

// An empty text is stored as NULL, so the column does not end up with two forms of "nothing".
void LieTexte(TQuery &q, const char *name, const QString &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    if (value.isEmpty())
        p.Clear();
    else
        p.SetAsString(value);
}

// A zero date stands for "no date" and is stored as NULL.
void LieDate(TQuery &q, const char *name, TDateTime value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    if (value.IsZero())
        p.Clear();
    else
        p.SetAsDateTime(value);
}

} // namespace EcritureEleve

using namespace EcritureEleve;

namespace {

// The pupil's row of `table`: the columns whose value differs from the one
// shown, conditioned on it (see core/MajConditionnee.h); 0 when the pupil
// has no row.
int EcritureMajColonnes(const QString &table, int eleveId, const QList<TColonneAffichee> &colonnes)
{
    // Each entry of colonnes gives the column, its label, the value shown and the new value, in
    // that order. Every outcome other than a missing row counts as 1, so Ecrit does not take an
    // existing row for a failure.
    return MajConditionnee(table, {{QStringLiteral("ELEVE_ID"), eleveId}}, colonnes) ==
                   TMajConditionnee::LigneAbsente
               ? 0
               : 1;
}

// INFO_ELEVE's column of the pupil, the row inserted when there is none.
// Without a shown value, the value read now stands for it (a write that
// does not come from a window).
int EcritureInfoEleve(int eleveId, const char *colonne, const QString &libelle, const QVariant &valeur,
                      const std::optional<QVariant> &affiche = std::nullopt)
{
    // Two kinds of absence must stay apart in affiche: nullopt means that no shown value was
    // given, and the column is read here; an optional holding a null QVariant means that the shown
    // value was empty, and it is compared as such.
    const QString nom = QLatin1String(colonne);
    QVariant vu;
    bool existe = true;
    if (affiche) {
        vu = *affiche;
    } else {
        TQueryInternal l;
        l.SetRequestLive(false);
        // A column name cannot be a bound parameter, so it goes into the text. The callers pass
        // literals, and that must remain so.
        l.SQL().Add(QStringLiteral("SELECT %1 FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId").arg(nom));
        l.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
        l.Open();
        // No row and a NULL column both leave vu null, but only the first sends the code straight
        // to the INSERT.
        existe = !l.IsEmpty();
        if (existe && !l.Fields(0).IsNull())
            vu = l.Fields(0).Value();
    }
    // With a shown value, existe is only assumed: the update finds out. If it reports no row, the
    // code falls through to the INSERT, so a pupil without an INFO_ELEVE row gets one holding just
    // this column.
    if (existe &&
        EcritureMajColonnes(QStringLiteral("INFO_ELEVE"), eleveId, {{nom, libelle, vu, valeur}}) > 0)
        return 1;
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, %1) VALUES (:nEleveId, :p0)").arg(nom));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    TParam &p = q.ParamByName(QStringLiteral("p0"));
    // The variant's type chooses the binding: null or empty text gives NULL, an int such as the
    // tariff is bound as an integer, and the rest, such as the "1" of a flag, as text. An int of 0
    // is not null and is stored as 0.
    if (valeur.isNull() || (valeur.typeId() == QMetaType::QString && valeur.toString().isEmpty()))
        p.Clear();
    else if (valeur.typeId() == QMetaType::Int || valeur.typeId() == QMetaType::LongLong)
        p.SetAsInteger(valeur.toLongLong());
    else
        p.SetAsString(valeur.toString());
    q.ExecSQL();
    return q.RowsAffected();
}

// Both the new and the shown value pass through here, so an empty field and a NULL column compare
// as the same thing.
QVariant EcritureTexte(const QString &texte)
{
    return texte.isEmpty() ? QVariant() : QVariant(texte);
}

// A cleared flag is stored as NULL, not as "0".
QVariant EcritureDrapeau(bool actif)
{
    return actif ? QVariant(QStringLiteral("1")) : QVariant();
}

// A family's platform password: drawn from the system's secure source, as
// the school year draws the parents' (8 letters a to y). There is no
// strong-password setting in the parameters to ask for more.
QString EcritureMotDePasse()
{
    QString motDePasse;
    // The upper bound of bounded is excluded, so the draw gives 0 to 24: 0 is "a" and 24 is "y".
    for (int i = 0; i < 8; ++i)
        motDePasse += QChar(u'a' + QRandomGenerator::system()->bounded(25));
    return motDePasse;
}

} // namespace

void TEleve::SetIdentite(const QString &nom, const QString &prenom, const QString &gsm, const QString &niss,
                         const QString &lieuNaissance)
{
    // The cached identity is what the record window shows.
    Ecrit([&] {
        // The fields still hold the shown values here, and they are what the update is conditioned
        // on. Assigning the new ones first would make each column look unchanged.
        return EcritureMajColonnes(
            QStringLiteral("ELEVES"), ELEVE_ID,
            {{QStringLiteral("NOM"), QStringLiteral("Nom"), NOM, nom},
             {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), PRENOM, prenom},
             {QStringLiteral("LIEU_NAISSANCE"), QStringLiteral("Lieu de naissance"), m_info.LIEU_NAISSANCE,
              lieuNaissance},
             {QStringLiteral("NISS"), QStringLiteral("N° Registre National"), m_info.NISS, niss},
             {QStringLiteral("TELEPHONE"), QStringLiteral("GSM élève"), m_info.TELEPHONE, gsm}});
    });
    // Reached only when Ecrit did not throw. After a failure the fields keep the old values, which
    // a new attempt compares with again.
    NOM = nom;
    PRENOM = prenom;
    m_info.LIEU_NAISSANCE = lieuNaissance;
    m_info.NISS = niss;
    m_info.TELEPHONE = gsm;
}

void TEleve::SetMatricule(const QString &matricule)
{
    // Same order as SetIdentite, with a message of its own for a pupil who has no ELEVES row.
    Ecrit(
        [&] {
            return EcritureMajColonnes(
                QStringLiteral("ELEVES"), ELEVE_ID,
                {{QStringLiteral("MATRICULE"), QStringLiteral("Matricule"), MATRICULE, matricule}});
        },
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du matricule."));
    MATRICULE = matricule;
}

void TEleve::SetCodeCarte(const QString &codeCarte)
{
    Ecrit(
        [&] {
            return EcritureMajColonnes(
                QStringLiteral("ELEVES"), ELEVE_ID,
                {{QStringLiteral("CODE_CARTE"), QStringLiteral("Numéro de carte"), CODE_CARTE, codeCarte}});
        },
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du numéro de carte."));
    CODE_CARTE = codeCarte;
}

// Read from the database at each call and not kept in the object. No valid id, no row and a NULL
// column all give an empty text.
QString TEleve::GetNotes() const
{
    if (ELEVE_ID <= 0)
        return QString();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOTES FROM ELEVES WHERE ELEVE_ID = :nEleveId"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

void TEleve::SetNotes(const QString &notes, const std::optional<QString> &affiche)
{
    // A pupil removed meanwhile has no notes to keep: nothing to report.
    if (ELEVE_ID <= 0)
        return;
    // The read goes inside the write so that its failure is reported too.
    Ecrit([&] {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT NOTES FROM ELEVES WHERE ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.Open();
        if (q.IsEmpty())
            return 1; // nothing to write: not a failure
        // Without a shown value, the notes just read take its place, so the write is conditioned
        // on the state of a moment ago rather than on what a window displayed.
        return EcritureMajColonnes(QStringLiteral("ELEVES"), ELEVE_ID,
                                   {{QStringLiteral("NOTES"), QStringLiteral("Remarques"),
                                     affiche ? *affiche : q.Fields(0).AsString(), notes}});
    });
}

void TEleve::SetContactResponsable1(const QString &qualite, const QString &telDomicile,
                                    const QString &telBureau)
{
    // Taken before the write, as the shown values to condition it on. It also fills the cache if
    // needed. Unlike the INFO_ELEVE setters, those of ADRESSE insert nothing: a pupil without a
    // row makes Ecrit fail.
    const tAdresseEleve vu = GetAdresse();
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("QUALITE_RESP"), QStringLiteral("Qualité (responsable 1)"), vu.QUALITE_RESP,
              qualite},
             {QStringLiteral("TEL_DOMICILE"), QStringLiteral("Téléphone 1 (responsable 1)"), vu.TEL_DOMICILE,
              telDomicile},
             {QStringLiteral("TEL_BUREAU"), QStringLiteral("Téléphone 2 (responsable 1)"), vu.TEL_BUREAU,
              telBureau}});
    });
    // GetAdresse leaves m_adresse null when ELEVE_ID is not valid, hence the test. Otherwise the
    // cache takes the new values, which the next write will use as the shown ones.
    if (m_adresse) {
        m_adresse->QUALITE_RESP = qualite;
        m_adresse->TEL_DOMICILE = telDomicile;
        m_adresse->TEL_BUREAU = telBureau;
    }
}

// Only the RESPONSABLE2 fields of the argument are used, and all of them are written, so the
// caller must pass a fully filled record: a field left empty erases the stored value.
// RESPONSABLE2_NISS is not among them; SetNissResponsable2 writes it.
void TEleve::SetResponsable2(const tAdresseEleve &a)
{
    const tAdresseEleve vu = GetAdresse();
    // R2 of "Nom" gives "Nom (responsable 2)". The stated return type forces a finished QString,
    // even where Qt's string builder would make + yield an expression that refers to the operands.
    const auto R2 = [](const QString &champ) -> QString { return champ + QStringLiteral(" (responsable 2)"); };
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("RESPONSABLE2_ADRESSE"), R2(QStringLiteral("Adresse")), vu.RESPONSABLE2_ADRESSE,
              a.RESPONSABLE2_ADRESSE},
             {QStringLiteral("RESPONSABLE2_NUMERO"), R2(QStringLiteral("Numéro")), vu.RESPONSABLE2_NUMERO,
              a.RESPONSABLE2_NUMERO},
             {QStringLiteral("RESPONSABLE2_NUM_BOITE"), R2(QStringLiteral("Boîte")),
              vu.RESPONSABLE2_NUM_BOITE, a.RESPONSABLE2_NUM_BOITE},
             {QStringLiteral("RESPONSABLE2_CODE_POSTAL"), R2(QStringLiteral("Code postal")),
              vu.RESPONSABLE2_CODE_POSTAL, a.RESPONSABLE2_CODE_POSTAL},
             {QStringLiteral("RESPONSABLE2_CODE_PAYS"), R2(QStringLiteral("Pays")), vu.RESPONSABLE2_CODE_PAYS,
              a.RESPONSABLE2_CODE_PAYS},
             {QStringLiteral("RESPONSABLE2_NOM"), R2(QStringLiteral("Nom")), vu.RESPONSABLE2_NOM,
              a.RESPONSABLE2_NOM},
             {QStringLiteral("RESPONSABLE2_PRENOM"), R2(QStringLiteral("Prénom")), vu.RESPONSABLE2_PRENOM,
              a.RESPONSABLE2_PRENOM},
             {QStringLiteral("RESPONSABLE2_QUALITE"), R2(QStringLiteral("Qualité")), vu.RESPONSABLE2_QUALITE,
              a.RESPONSABLE2_QUALITE},
             {QStringLiteral("RESPONSABLE2_MAIL"), R2(QStringLiteral("Courriel")), vu.RESPONSABLE2_MAIL,
              a.RESPONSABLE2_MAIL},
             {QStringLiteral("RESPONSABLE2_TELEPHONE1"), R2(QStringLiteral("Téléphone 1")),
              vu.RESPONSABLE2_TELEPHONE1, a.RESPONSABLE2_TELEPHONE1},
             {QStringLiteral("RESPONSABLE2_TELEPHONE2"), R2(QStringLiteral("Téléphone 2")),
              vu.RESPONSABLE2_TELEPHONE2, a.RESPONSABLE2_TELEPHONE2},
             {QStringLiteral("RESPONSABLE2_TELEPHONE3"), R2(QStringLiteral("Téléphone 3")),
              vu.RESPONSABLE2_TELEPHONE3, a.RESPONSABLE2_TELEPHONE3},
             {QStringLiteral("FLG_RESPONSABLE2_MAIL"), R2(QStringLiteral("Courriel")),
              vu.FLG_RESPONSABLE2_MAIL, a.FLG_RESPONSABLE2_MAIL},
             {QStringLiteral("FLG_RESPONSABLE2_COURRIER"), R2(QStringLiteral("Courrier")),
              vu.FLG_RESPONSABLE2_COURRIER, a.FLG_RESPONSABLE2_COURRIER},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL1"), R2(QStringLiteral("SMS au téléphone 1")),
              vu.FLG_RESPONSABLE2_SMS_TEL1, a.FLG_RESPONSABLE2_SMS_TEL1},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL2"), R2(QStringLiteral("SMS au téléphone 2")),
              vu.FLG_RESPONSABLE2_SMS_TEL2, a.FLG_RESPONSABLE2_SMS_TEL2},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL3"), R2(QStringLiteral("SMS au téléphone 3")),
              vu.FLG_RESPONSABLE2_SMS_TEL3, a.FLG_RESPONSABLE2_SMS_TEL3},
             {QStringLiteral("RESPONSABLE2_CIVILITE"), R2(QStringLiteral("Civilité")),
              vu.RESPONSABLE2_CIVILITE, a.RESPONSABLE2_CIVILITE},
             {QStringLiteral("RESPONSABLE2_LOCALITE"), R2(QStringLiteral("Localité")),
              vu.RESPONSABLE2_LOCALITE, a.RESPONSABLE2_LOCALITE}});
    });
    if (m_adresse) {
        // Must follow the column list above: a column written but not copied here would leave its
        // old value in the cache, and the next write would be conditioned on that. The country
        // label has no column in the list; it is taken from the caller, who has to supply the one
        // that goes with the code.
        tAdresseEleve &c = *m_adresse;
        c.RESPONSABLE2_ADRESSE = a.RESPONSABLE2_ADRESSE;
        c.RESPONSABLE2_NUMERO = a.RESPONSABLE2_NUMERO;
        c.RESPONSABLE2_NUM_BOITE = a.RESPONSABLE2_NUM_BOITE;
        c.RESPONSABLE2_CODE_POSTAL = a.RESPONSABLE2_CODE_POSTAL;
        c.RESPONSABLE2_CODE_PAYS = a.RESPONSABLE2_CODE_PAYS;
        c.RESPONSABLE2_LIBELLE_PAYS = a.RESPONSABLE2_LIBELLE_PAYS;
        c.RESPONSABLE2_NOM = a.RESPONSABLE2_NOM;
        c.RESPONSABLE2_PRENOM = a.RESPONSABLE2_PRENOM;
        c.RESPONSABLE2_QUALITE = a.RESPONSABLE2_QUALITE;
        c.RESPONSABLE2_MAIL = a.RESPONSABLE2_MAIL;
        c.RESPONSABLE2_TELEPHONE1 = a.RESPONSABLE2_TELEPHONE1;
        c.RESPONSABLE2_TELEPHONE2 = a.RESPONSABLE2_TELEPHONE2;
        c.RESPONSABLE2_TELEPHONE3 = a.RESPONSABLE2_TELEPHONE3;
        c.FLG_RESPONSABLE2_MAIL = a.FLG_RESPONSABLE2_MAIL;
        c.FLG_RESPONSABLE2_COURRIER = a.FLG_RESPONSABLE2_COURRIER;
        c.FLG_RESPONSABLE2_SMS_TEL1 = a.FLG_RESPONSABLE2_SMS_TEL1;
        c.FLG_RESPONSABLE2_SMS_TEL2 = a.FLG_RESPONSABLE2_SMS_TEL2;
        c.FLG_RESPONSABLE2_SMS_TEL3 = a.FLG_RESPONSABLE2_SMS_TEL3;
        c.RESPONSABLE2_CIVILITE = a.RESPONSABLE2_CIVILITE;
        c.RESPONSABLE2_LOCALITE = a.RESPONSABLE2_LOCALITE;
    }
}

void TEleve::SetGsmMail(const QString &mail, const QString &gsm)
{
    // The shown values come from the cached record, as in SetContactResponsable1, and the cache is
    // updated only after the write.
    const tAdresseEleve vu = GetAdresse();
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("TEL_GSM"), QStringLiteral("GSM (responsable 1)"), vu.TEL_GSM, gsm},
             {QStringLiteral("MAIL"), QStringLiteral("Courriel (responsable 1)"), vu.MAIL, mail}});
    });
    if (m_adresse) {
        m_adresse->TEL_GSM = gsm;
        m_adresse->MAIL = mail;
    }
}

void TEleve::SetTelSms(const QString &telSms)
{
    const tAdresseEleve vu = GetAdresse();
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("TEL_SMS"), QStringLiteral("SMS (responsable 1)"), vu.TEL_SMS, telSms}});
    });
    if (m_adresse)
        m_adresse->TEL_SMS = telSms;
}

void TEleve::SetNissResponsable1(const QString &niss)
{
    // The shown value is the one GetAdresse prepared, without blanks.
    const tAdresseEleve vu = GetAdresse();
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("RESPONSABLE1_NISS"),
                                     QStringLiteral("NISS (responsable 1)"), vu.RESPONSABLE1_NISS, niss}});
    });
    if (m_adresse)
        m_adresse->RESPONSABLE1_NISS = niss;
}

void TEleve::SetNissResponsable2(const QString &niss)
{
    const tAdresseEleve vu = GetAdresse();
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("RESPONSABLE2_NISS"),
                                     QStringLiteral("NISS (responsable 2)"), vu.RESPONSABLE2_NISS, niss}});
    });
    if (m_adresse)
        m_adresse->RESPONSABLE2_NISS = niss;
}

// The pattern of the INFO_ELEVE setters: the new value and the shown one are put in the same form
// before they are compared. Here both are trimmed, so adding a blank at the end of the address is
// no change. Nothing is cached in the object.
void TEleve::SetMail(const QString &mail, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(
            ELEVE_ID, "MAIL", QStringLiteral("Courriel de la famille"), EcritureTexte(mail.trimmed()),
            affiche ? std::optional<QVariant>(EcritureTexte(affiche->trimmed())) : std::nullopt);
    });
}

// When SIEL_MAIL is set, this returns without writing and without a message.
void TEleve::SetMailIfNoSielMail(const QString &mail, const std::optional<QString> &affiche)
{
    if (!GlobalParams.SIEL_MAIL)
        SetMail(mail, affiche);
}

void TEleve::SetMailEleve(const QString &mail, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(
            ELEVE_ID, "MAIL_ELEVE", QStringLiteral("Courriel élève"), EcritureTexte(mail.trimmed()),
            affiche ? std::optional<QVariant>(EcritureTexte(affiche->trimmed())) : std::nullopt);
    });
}

// The text is kept as typed: unlike the mail setters, this one does not trim.
void TEleve::SetCompteBancaire(const QString &compte, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "COMPTE_BANCAIRE", QStringLiteral("Compte bancaire"),
                                 EcritureTexte(compte),
                                 affiche ? std::optional<QVariant>(EcritureTexte(*affiche)) : std::nullopt);
    });
}

void TEleve::SetLevelCompetence(const QString &niveau, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "LEVEL_COMPETENCE", QStringLiteral("Niveau de compétences"),
                                 EcritureTexte(niveau),
                                 affiche ? std::optional<QVariant>(EcritureTexte(*affiche)) : std::nullopt);
    });
}

// The type is passed as an int, so 0 is a value of its own and is stored as such, not as NULL.
void TEleve::SetTypeSortieAuto(int type, const std::optional<int> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "TYPE_SORTIE_AUTO", QStringLiteral("Autorisation de sortie"), type,
                                 affiche ? std::optional<QVariant>(QVariant(*affiche)) : std::nullopt);
    });
}

void TEleve::SetPersonneAutorisee(const QString &personne, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "PERSONNE_AUTORISEE",
                                 QStringLiteral("Personne autorisée à reprendre l'élève"),
                                 EcritureTexte(personne),
                                 affiche ? std::optional<QVariant>(EcritureTexte(*affiche)) : std::nullopt);
    });
}

// The shown flag goes through the same conversion as the new one: an unticked box stands for NULL
// on both sides.
void TEleve::SetCourrierResponsable(bool actif, const std::optional<bool> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "COURRIER_RESPONSABLE", QStringLiteral("Courrier au responsable"),
                                 EcritureDrapeau(actif),
                                 affiche ? std::optional<QVariant>(EcritureDrapeau(*affiche)) : std::nullopt);
    });
}

void TEleve::SetBiblioPaye(bool paye, const std::optional<bool> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "BIBLIO_PAYE", QStringLiteral("Bibliothèque payée"),
                                 EcritureDrapeau(paye),
                                 affiche ? std::optional<QVariant>(EcritureDrapeau(*affiche)) : std::nullopt);
    });
}

void TEleve::SetRemarquePaiement(const QString &remarque, const std::optional<QString> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "REMARQUE_PAIEMENT",
                                 QStringLiteral("Remarques relatives au paiement"), EcritureTexte(remarque),
                                 affiche ? std::optional<QVariant>(EcritureTexte(*affiche)) : std::nullopt);
    });
}

// Zero and negative ids both mean "none" and become NULL, for the shown value too: going from 0 to
// -1 is no change.
void TEleve::SetOrganismeId(int organismeId, const std::optional<int> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(
            ELEVE_ID, "ORGANISME_ID", QStringLiteral("Organisme extérieur"),
            organismeId > 0 ? QVariant(organismeId) : QVariant(),
            affiche ? std::optional<QVariant>(*affiche > 0 ? QVariant(*affiche) : QVariant()) : std::nullopt);
    });
    // Follows the write, so that a failed one leaves the flag in step with the stored id.
    FlgOrganisme = organismeId > 0;
}

// A tariff of 0 is stored as 0, whereas SetOrganismeId turns 0 into NULL.
void TEleve::SetTarifGarderie(int tarif, const std::optional<int> &affiche)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "TARIF_GARDERIE", QStringLiteral("Tarif appliqué aux garderies"),
                                 tarif, affiche ? std::optional<QVariant>(QVariant(*affiche)) : std::nullopt);
    });
}

// Turning it on draws a password only if none is stored, so repeated calls change nothing. Turning
// it off erases the stored one, so the old password cannot be brought back by turning it on again.
void TEleve::EnableMailPassword(bool actif)
{
    if (actif) {
        // A stored password stays: the family already received it.
        if (!LitTexteInfoEleve("MAIL_PASSWORD").isEmpty())
            return;
        // A workstation without the school key refuses inside the pattern:
        // the user sees why nothing was stored.
        Ecrit([&] {
            // Only the encrypted form is stored. The draw and the encryption happen inside the
            // write, so that a failure there is shown and rolled back. No shown value is passed:
            // the column is read just before.
            return EcritureInfoEleve(ELEVE_ID, "MAIL_PASSWORD", QStringLiteral("Mot de passe"),
                                     Secrets::Encrypt(EcritureMotDePasse()));
        });
    } else {
        Ecrit([&] {
            return EcritureInfoEleve(ELEVE_ID, "MAIL_PASSWORD", QStringLiteral("Mot de passe"), QVariant());
        });
    }
}

// Returns true only when a stored photo could be decoded.
bool TEleve::GetPhoto(QImage &image) const
{
    // Emptied first, so that a caller who reuses an image does not keep the previous pupil's photo
    // when the result is false.
    image = QImage();
    if (ELEVE_ID <= 0)
        return false;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
    q.Open();
    if (q.IsEmpty() || q.Fields(0).IsNull())
        return false;
    // The format is recognised from the bytes themselves. Data that cannot be decoded counts as no
    // photo, without an exception.
    if (!image.loadFromData(q.Fields(0).AsBytes())) {
        image = QImage();
        return false;
    }
    return true;
}
