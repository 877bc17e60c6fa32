#include "model/student/Class_Eleve.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"

QVariant TEleve::LitInfoEleve(const char *colonne) const
{
    if (ELEVE_ID <= 0)
        return QVariant();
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

QString TEleve::GetCodeLogin() const
{
    return LitTexteInfoEleve("CODE_LOGIN");
}

int TEleve::GetTypeSortieAuto() const
{
    const int type = LitEntierInfoEleve("TYPE_SORTIE_AUTO");
    return type >= 0 && type <= 2 ? type : 0;
}

QString TEleve::GetPersonneAutorisee() const
{
    return LitTexteInfoEleve("PERSONNE_AUTORISEE");
}

bool TEleve::IsCourrierResponsable() const
{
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

QString TEleve::GetCodeEtSousClasseDaspa() const
{
    return CLASSE_CODE_DASPA + QLatin1Char(' ') + SOUS_CLASSE_DASPA;
}
