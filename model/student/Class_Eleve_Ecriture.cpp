// The writers of the pupil's ELEVES, ADRESSE and INFO_ELEVE rows, and the
// photo reader.
#include "model/student/Class_Eleve.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/student/EcritureEleve.h"

#include <QImage>
#include <QRandomGenerator>

namespace EcritureEleve {

namespace {
int g_generationEcritures = 0;
} // namespace

int GenerationEcritures()
{
    return g_generationEcritures;
}

void Ecrit(const std::function<int()> &work, const QString &aucuneLigne)
{
    ++g_generationEcritures;
    TDatabase *db = DataModule1->DBItm;
    bool propre = false;
    try {
        if (!db->Connected())
            db->Open();
        propre = !db->InTransaction();
        if (propre)
            db->StartTransaction();
        if (work() == 0)
            throw Exception(aucuneLigne);
        if (propre)
            db->Commit();
    } catch (const Exception &e) {
        if (propre && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (const Exception &) {
                // The first failure is the one to report.
            }
        }
        ShowError(kAucuneMiseAJour + QStringLiteral("\r\n") + e.Message());
        throw;
    }
}

void LieTexte(TQuery &q, const char *name, const QString &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    if (value.isEmpty())
        p.Clear();
    else
        p.SetAsString(value);
}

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

// One UPDATE of the pupil's row of `table`, its columns bound in order
// (":p0", ":p1"...; a null variant is NULL); the rows changed.
int EcritureMajColonnes(const QString &table, int eleveId, const QList<std::pair<QString, QVariant>> &valeurs)
{
    QStringList affectations;
    for (int i = 0; i < valeurs.size(); ++i)
        affectations << QStringLiteral("%1 = :p%2").arg(valeurs[i].first).arg(i);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 WHERE ELEVE_ID = :nEleveId")
                    .arg(table, affectations.join(QStringLiteral(", "))));
    for (int i = 0; i < valeurs.size(); ++i) {
        TParam &p = q.ParamByName(QStringLiteral("p%1").arg(i));
        const QVariant &v = valeurs[i].second;
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            p.Clear();
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            p.SetAsInteger(v.toLongLong());
        else
            p.SetAsString(v.toString());
    }
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    q.ExecSQL();
    return q.RowsAffected();
}

// INFO_ELEVE's column of the pupil, the row inserted when there is none.
int EcritureInfoEleve(int eleveId, const char *colonne, const QVariant &valeur)
{
    const QString nom = QLatin1String(colonne);
    const int n = EcritureMajColonnes(QStringLiteral("INFO_ELEVE"), eleveId, {{nom, valeur}});
    if (n > 0)
        return n;
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, %1) VALUES (:nEleveId, :p0)").arg(nom));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    TParam &p = q.ParamByName(QStringLiteral("p0"));
    if (valeur.isNull() || (valeur.typeId() == QMetaType::QString && valeur.toString().isEmpty()))
        p.Clear();
    else if (valeur.typeId() == QMetaType::Int || valeur.typeId() == QMetaType::LongLong)
        p.SetAsInteger(valeur.toLongLong());
    else
        p.SetAsString(valeur.toString());
    q.ExecSQL();
    return q.RowsAffected();
}

QVariant EcritureTexte(const QString &texte)
{
    return texte.isEmpty() ? QVariant() : QVariant(texte);
}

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
    for (int i = 0; i < 8; ++i)
        motDePasse += QChar(u'a' + QRandomGenerator::system()->bounded(25));
    return motDePasse;
}

} // namespace

void TEleve::SetIdentite(const QString &nom, const QString &prenom, const QString &gsm, const QString &niss,
                         const QString &lieuNaissance)
{
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ELEVES"), ELEVE_ID,
                                   {{QStringLiteral("NOM"), EcritureTexte(nom)},
                                    {QStringLiteral("PRENOM"), EcritureTexte(prenom)},
                                    {QStringLiteral("LIEU_NAISSANCE"), EcritureTexte(lieuNaissance)},
                                    {QStringLiteral("NISS"), EcritureTexte(niss)},
                                    {QStringLiteral("TELEPHONE"), EcritureTexte(gsm)}});
    });
    NOM = nom;
    PRENOM = prenom;
    m_info.LIEU_NAISSANCE = lieuNaissance;
    m_info.NISS = niss;
    m_info.TELEPHONE = gsm;
}

void TEleve::SetMatricule(const QString &matricule)
{
    Ecrit(
        [&] {
            return EcritureMajColonnes(QStringLiteral("ELEVES"), ELEVE_ID,
                                       {{QStringLiteral("MATRICULE"), EcritureTexte(matricule)}});
        },
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du matricule."));
    MATRICULE = matricule;
}

void TEleve::SetCodeCarte(const QString &codeCarte)
{
    Ecrit(
        [&] {
            return EcritureMajColonnes(QStringLiteral("ELEVES"), ELEVE_ID,
                                       {{QStringLiteral("CODE_CARTE"), EcritureTexte(codeCarte)}});
        },
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du numéro de carte."));
    CODE_CARTE = codeCarte;
}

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

void TEleve::SetNotes(const QString &notes)
{
    // A pupil removed meanwhile has no notes to keep: nothing to report.
    if (ELEVE_ID <= 0)
        return;
    // The read goes inside the write so that its failure is reported too.
    Ecrit([&] {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.Open();
        if (q.IsEmpty())
            return 1; // nothing to write: not a failure
        return EcritureMajColonnes(QStringLiteral("ELEVES"), ELEVE_ID,
                                   {{QStringLiteral("NOTES"), EcritureTexte(notes)}});
    });
}

void TEleve::SetContactResponsable1(const QString &qualite, const QString &telDomicile,
                                    const QString &telBureau)
{
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("QUALITE_RESP"), EcritureTexte(qualite)},
                                    {QStringLiteral("TEL_DOMICILE"), EcritureTexte(telDomicile)},
                                    {QStringLiteral("TEL_BUREAU"), EcritureTexte(telBureau)}});
    });
    if (m_adresse) {
        m_adresse->QUALITE_RESP = qualite;
        m_adresse->TEL_DOMICILE = telDomicile;
        m_adresse->TEL_BUREAU = telBureau;
    }
}

void TEleve::SetResponsable2(const tAdresseEleve &a)
{
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("RESPONSABLE2_ADRESSE"), EcritureTexte(a.RESPONSABLE2_ADRESSE)},
             {QStringLiteral("RESPONSABLE2_NUMERO"), EcritureTexte(a.RESPONSABLE2_NUMERO)},
             {QStringLiteral("RESPONSABLE2_NUM_BOITE"), EcritureTexte(a.RESPONSABLE2_NUM_BOITE)},
             {QStringLiteral("RESPONSABLE2_CODE_POSTAL"), EcritureTexte(a.RESPONSABLE2_CODE_POSTAL)},
             {QStringLiteral("RESPONSABLE2_CODE_PAYS"), EcritureTexte(a.RESPONSABLE2_CODE_PAYS)},
             {QStringLiteral("RESPONSABLE2_NOM"), EcritureTexte(a.RESPONSABLE2_NOM)},
             {QStringLiteral("RESPONSABLE2_PRENOM"), EcritureTexte(a.RESPONSABLE2_PRENOM)},
             {QStringLiteral("RESPONSABLE2_QUALITE"), EcritureTexte(a.RESPONSABLE2_QUALITE)},
             {QStringLiteral("RESPONSABLE2_MAIL"), EcritureTexte(a.RESPONSABLE2_MAIL)},
             {QStringLiteral("RESPONSABLE2_TELEPHONE1"), EcritureTexte(a.RESPONSABLE2_TELEPHONE1)},
             {QStringLiteral("RESPONSABLE2_TELEPHONE2"), EcritureTexte(a.RESPONSABLE2_TELEPHONE2)},
             {QStringLiteral("RESPONSABLE2_TELEPHONE3"), EcritureTexte(a.RESPONSABLE2_TELEPHONE3)},
             {QStringLiteral("FLG_RESPONSABLE2_MAIL"), a.FLG_RESPONSABLE2_MAIL},
             {QStringLiteral("FLG_RESPONSABLE2_COURRIER"), a.FLG_RESPONSABLE2_COURRIER},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL1"), a.FLG_RESPONSABLE2_SMS_TEL1},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL2"), a.FLG_RESPONSABLE2_SMS_TEL2},
             {QStringLiteral("FLG_RESPONSABLE2_SMS_TEL3"), a.FLG_RESPONSABLE2_SMS_TEL3},
             {QStringLiteral("RESPONSABLE2_CIVILITE"), a.RESPONSABLE2_CIVILITE},
             {QStringLiteral("RESPONSABLE2_LOCALITE"), EcritureTexte(a.RESPONSABLE2_LOCALITE)}});
    });
    if (m_adresse) {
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
    Ecrit([&] {
        return EcritureMajColonnes(
            QStringLiteral("ADRESSE"), ELEVE_ID,
            {{QStringLiteral("TEL_GSM"), EcritureTexte(gsm)}, {QStringLiteral("MAIL"), EcritureTexte(mail)}});
    });
    if (m_adresse) {
        m_adresse->TEL_GSM = gsm;
        m_adresse->MAIL = mail;
    }
}

void TEleve::SetTelSms(const QString &telSms)
{
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("TEL_SMS"), EcritureTexte(telSms)}});
    });
    if (m_adresse)
        m_adresse->TEL_SMS = telSms;
}

void TEleve::SetNissResponsable1(const QString &niss)
{
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("RESPONSABLE1_NISS"), EcritureTexte(niss)}});
    });
    if (m_adresse)
        m_adresse->RESPONSABLE1_NISS = niss;
}

void TEleve::SetNissResponsable2(const QString &niss)
{
    Ecrit([&] {
        return EcritureMajColonnes(QStringLiteral("ADRESSE"), ELEVE_ID,
                                   {{QStringLiteral("RESPONSABLE2_NISS"), EcritureTexte(niss)}});
    });
    if (m_adresse)
        m_adresse->RESPONSABLE2_NISS = niss;
}

void TEleve::SetMail(const QString &mail)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "MAIL", EcritureTexte(mail.trimmed())); });
}

void TEleve::SetMailIfNoSielMail(const QString &mail)
{
    if (!GlobalParams.SIEL_MAIL)
        SetMail(mail);
}

void TEleve::SetMailEleve(const QString &mail)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "MAIL_ELEVE", EcritureTexte(mail.trimmed())); });
}

void TEleve::SetCompteBancaire(const QString &compte)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "COMPTE_BANCAIRE", EcritureTexte(compte)); });
}

void TEleve::SetLevelCompetence(const QString &niveau)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "LEVEL_COMPETENCE", EcritureTexte(niveau)); });
}

void TEleve::SetTypeSortieAuto(int type)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "TYPE_SORTIE_AUTO", type); });
}

void TEleve::SetPersonneAutorisee(const QString &personne)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "PERSONNE_AUTORISEE", EcritureTexte(personne)); });
}

void TEleve::SetCourrierResponsable(bool actif)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "COURRIER_RESPONSABLE", EcritureDrapeau(actif)); });
}

void TEleve::SetBiblioPaye(bool paye)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "BIBLIO_PAYE", EcritureDrapeau(paye)); });
}

void TEleve::SetRemarquePaiement(const QString &remarque)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "REMARQUE_PAIEMENT", EcritureTexte(remarque)); });
}

void TEleve::SetOrganismeId(int organismeId)
{
    Ecrit([&] {
        return EcritureInfoEleve(ELEVE_ID, "ORGANISME_ID",
                                 organismeId > 0 ? QVariant(organismeId) : QVariant());
    });
    FlgOrganisme = organismeId > 0;
}

void TEleve::SetTarifGarderie(int tarif)
{
    Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "TARIF_GARDERIE", tarif); });
}

void TEleve::EnableMailPassword(bool actif)
{
    if (actif) {
        // A stored password stays: the family already received it.
        if (!LitTexteInfoEleve("MAIL_PASSWORD").isEmpty())
            return;
        // A workstation without the school key refuses inside the pattern:
        // the user sees why nothing was stored.
        Ecrit([&] {
            return EcritureInfoEleve(ELEVE_ID, "MAIL_PASSWORD", Secrets::Encrypt(EcritureMotDePasse()));
        });
    } else {
        Ecrit([&] { return EcritureInfoEleve(ELEVE_ID, "MAIL_PASSWORD", QVariant()); });
    }
}

bool TEleve::GetPhoto(QImage &image) const
{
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
    if (!image.loadFromData(q.Fields(0).AsBytes())) {
        image = QImage();
        return false;
    }
    return true;
}
