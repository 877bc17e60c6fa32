/*
 * Reads a pupil's INFO_ELEVE row and hands its columns out as text, small integers and flags. The
 * column getters go through LitTexteInfoEleve or LitEntierInfoEleve down to LitInfoEleve, which
 * runs a query for one column, or, while a TLectureInfoEleve is alive, loads the whole row once
 * and answers from it. A failed read looks the same as an empty column. GetCodeLogin also writes:
 * it creates the missing login, then reads it back by the same path.
 */
#include "model/student/Class_Eleve.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/UserCodes.h"
#include "core/base/NumberRoutines.h"
#include "model/student/EcritureEleve.h"

#include <QSet>

// From here until destruction, reads on this pupil are served from ligne, which must therefore
// outlive this object. The former pointer is kept so that scopes can nest, provided they end in
// reverse order of creation.
TEleve::TLectureInfoEleve::TLectureInfoEleve(const TEleve &eleve, TLigneInfoEleve &ligne)
    : m_eleve(eleve), m_avant(eleve.m_ligneInfoEleve)
{
    m_eleve.m_ligneInfoEleve = &ligne;
}

TEleve::TLectureInfoEleve::~TLectureInfoEleve()
{
    m_eleve.m_ligneInfoEleve = m_avant;
}

// colonne goes into the SQL text as it is, so it must be a column name written in the code, never
// user input. It must also be in capitals, because the row's keys are stored that way. A pupil
// without a positive ELEVE_ID gets a null value and no query.
QVariant TEleve::LitInfoEleve(const char *colonne) const
{
    if (ELEVE_ID <= 0)
        return QVariant();
    if (TLigneInfoEleve *ligne = m_ligneInfoEleve) {
        // The row is loaded again when it belongs to another pupil or when GenerationEcritures()
        // has changed since it was filled.
        if (ligne->EleveId != ELEVE_ID || ligne->Generation != EcritureEleve::GenerationEcritures()) {
            // Emptied before the query, so a failure cannot leave another pupil's values behind.
            ligne->Valeurs.clear();
            try {
                TQueryInternal q;
                q.SetRequestLive(false);
                q.SQL().Add(QStringLiteral("SELECT * FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId"));
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
                q.Open();
                // NULL columns are left out, so looking them up gives the same invalid QVariant as
                // the single-column query below.
                if (!q.IsEmpty())
                    for (int i = 0; i < q.FieldCount(); ++i)
                        if (!q.Fields(i).IsNull())
                            ligne->Valeurs.insert(q.Fields(i).FieldName().toUpper(), q.Fields(i).Value());
            } catch (const Exception &) {
                // As below: nothing recorded.
            }
            // Stamped even when the query failed or found nothing, so the following reads answer
            // "nothing" without querying again until the pupil or the generation changes.
            ligne->EleveId = ELEVE_ID;
            ligne->Generation = EcritureEleve::GenerationEcritures();
        }
        return ligne->Valeurs.value(QLatin1String(colonne));
    }
    try {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT %1 FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId")
                        .arg(QLatin1String(colonne)));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.Open();
        return q.IsEmpty() || q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
    } catch (const Exception &) {
        // These readers answer "nothing recorded" rather than stop a window.
        return QVariant();
    }
}

QString TEleve::LitTexteInfoEleve(const char *colonne) const
{
    return LitInfoEleve(colonne).toString().trimmed();
}

// Missing, failed and non-numeric values all come back as 0, so callers cannot tell them from a
// stored 0.
int TEleve::LitEntierInfoEleve(const char *colonne) const
{
    int n = 0;
    return TryStrToInt(LitTexteInfoEleve(colonne), n) ? n : 0;
}

QString TEleve::GetMail()
{
    return GlobalParams.SIEL_MAIL ? GetAdresse().MAIL.trimmed() : LoadMailInfoEleve();
}

QString TEleve::LoadMailInfoEleve() const
{
    return LitTexteInfoEleve("MAIL");
}

QString TEleve::GetMailEleve() const
{
    return LitTexteInfoEleve("MAIL_ELEVE");
}

QString TEleve::GetMailPassword() const
{
    // A password this workstation cannot decipher raises Secrets::ESecretError
    // rather than pass for no password.
    return Secrets::Decrypt(LitTexteInfoEleve("MAIL_PASSWORD")).trimmed();
}

namespace {

// Logins compare as the users' codes always did: a to z without case, every
// other letter as it is (the teachers' codes follow the same rule).
QString LoginAsciiMajuscule(const QString &text)
{
    // For example " Zoé1 " becomes "ZOé1": the é keeps its case.
    QString out = text.trimmed();
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

// Every login a family, a teacher or a user holds already.
QSet<QString> LoginsPris()
{
    // Exceptions are not caught here, unlike in LitInfoEleve: an incomplete set could let a login
    // already held pass as free.
    QSet<QString> pris;
    static const char *const sources[] = {"SELECT CODE_LOGIN FROM INFO_ELEVE WHERE CODE_LOGIN IS NOT NULL",
                                          "SELECT CODE_LOGIN FROM PARENT WHERE CODE_LOGIN IS NOT NULL",
                                          "SELECT CODE_LOGIN FROM PROFESSEUR WHERE CODE_LOGIN IS NOT NULL",
                                          "SELECT USER_CODE FROM UTILISATEUR WHERE USER_CODE IS NOT NULL"};
    for (const char *sql : sources) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QLatin1String(sql));
        q.Open();
        for (; !q.Eof(); q.Next())
            pris.insert(LoginAsciiMajuscule(q.Fields(0).AsString()));
    }
    return pris;
}

} // namespace

QString TEleve::GetCodeLogin() const
{
    const QString code = LitTexteInfoEleve("CODE_LOGIN");
    // The login is made only once the commitments access is on, that is
    // once a password is stored; a pupil without surname gets none.
    if (!code.isEmpty() || ELEVE_ID <= 0 || NOM.trimmed().isEmpty() ||
        LitTexteInfoEleve("MAIL_PASSWORD").isEmpty())
        return code;
    const QString base = MakeUserCode(NOM, PRENOM);
    const QSet<QString> pris = LoginsPris();
    QString candidat = base;
    // The bare code is tried first, then numbered ones: if base and base1 are taken, base2 is
    // kept.
    for (int n = 1; pris.contains(LoginAsciiMajuscule(candidat)); ++n)
        candidat = base + QString::number(n);
    EcritureEleve::Ecrit([&] {
        // Only an empty login is filled: another workstation's, made
        // meanwhile, stands and is the one read back below. Blanks are no
        // login, as the reader trims them.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = :sLogin WHERE ELEVE_ID = :nEleveId "
                                   "AND (CODE_LOGIN IS NULL OR TRIM(CODE_LOGIN) = '')"));
        q.ParamByName(QStringLiteral("sLogin")).SetAsString(candidat);
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.ExecSQL();
        // Always 1, since updating no row is a normal outcome when a login was stored meanwhile.
        return 1;
    });
    return LitTexteInfoEleve("CODE_LOGIN");
}

int TEleve::GetTypeSortieAuto() const
{
    const int type = LitEntierInfoEleve("TYPE_SORTIE_AUTO");
    // Values outside 0 to 2 fall back to 0, so a stored 3 reads as 0.
    return type >= 0 && type <= 2 ? type : 0;
}

QString TEleve::GetPersonneAutorisee() const
{
    return LitTexteInfoEleve("PERSONNE_AUTORISEE");
}

bool TEleve::IsCourrierResponsable() const
{
    // Only the text "1" counts as true; NULL or a failed read gives false.
    return LitTexteInfoEleve("COURRIER_RESPONSABLE") == QLatin1String("1");
}

bool TEleve::IsBiblioPaye() const
{
    return LitTexteInfoEleve("BIBLIO_PAYE") == QLatin1String("1");
}

QString TEleve::LoadCompteBancaire() const
{
    return LitTexteInfoEleve("COMPTE_BANCAIRE");
}

QString TEleve::LoadRemarquePaiement() const
{
    return LitTexteInfoEleve("REMARQUE_PAIEMENT");
}

QString TEleve::LoadLevelCompetence() const
{
    return LitTexteInfoEleve("LEVEL_COMPETENCE");
}

int TEleve::GetTarifGarderie() const
{
    const int tarif = LitEntierInfoEleve("TARIF_GARDERIE");
    return tarif >= 0 && tarif <= 2 ? tarif : 0;
}

bool TEleve::GetStatutLmv() const
{
    return LitEntierInfoEleve("FLG_STATUT_LMV") == 1;
}

// Built from the fields in memory, without a query. The space is always there, even when both
// parts are empty.
QString TEleve::GetCodeEtSousClasseDaspa() const
{
    return CLASSE_CODE_DASPA + QLatin1Char(' ') + SOUS_CLASSE_DASPA;
}
