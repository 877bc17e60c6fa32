#include "core/base/Exception.h"
#include "core/Droits.h"
#include "core/MajConditionnee.h"
#include "core/TBaseClasse.h"
#include "model/school/Class_ListesDiplomes.h"
#include "model/school/Class_MdpDiplome.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"

#include <QBuffer>
#include <QImage>

namespace {
// Whether a row of `table` names the member; the table name is one of ours.
bool PersoCompteParMembre(const char *table, int personnelId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(PERSONNEL_ID) FROM ") + QLatin1String(table) +
                QStringLiteral(" WHERE PERSONNEL_ID = :nPersonnelId"));
    q.ParamByName(QStringLiteral("nPersonnelId")).SetAsInteger(personnelId);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}
} // namespace

TPersonnelListes::~TPersonnelListes()
{
    delete Diplomes;
    delete InfosFamilles;
}

TPersonnelListes &TPersonnelListes::operator=(const TPersonnelListes &other)
{
    if (this != &other) {
        delete Diplomes;
        delete InfosFamilles;
        Diplomes = nullptr;
        InfosFamilles = nullptr;
    }
    return *this;
}

bool TPersonnel::GetPhoto(QImage &image) const
{
    image = QImage();
    if (Id <= 0)
        return false;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PERSONNEL_ID, PHOTO FROM PERSONNEL WHERE PERSONNEL_ID = :PersonnelID"));
    q.ParamByName(QStringLiteral("PersonnelID")).SetAsInteger(Id);
    q.Open();
    if (q.IsEmpty() || q.Fields(1).IsNull())
        return false;
    if (!image.loadFromData(q.Fields(1).AsBytes())) {
        image = QImage();
        return false;
    }
    return true;
}

void TPersonnel::SetPhoto(const QImage &image)
{
    ExigeDroit({.Module = ModuleDroit::Personnel});
    TQueryInternal q;
    q.SetRequestLive(false);
    if (image.isNull()) {
        q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET PHOTO = NULL WHERE PERSONNEL_ID = :PersonnelID"));
    } else {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 80))
            throw Exception(QStringLiteral("La photo n'a pas pu être convertie en JPEG."));
        q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET PHOTO = :Photo WHERE PERSONNEL_ID = :PersonnelID"));
        q.ParamByName(QStringLiteral("Photo")).SetAsBytes(jpeg);
    }
    q.ParamByName(QStringLiteral("PersonnelID")).SetAsInteger(Id);
    q.ExecSQL();
    if (q.RowsAffected() == 0)
        throw Exception(QStringLiteral("Une erreur s'est produite pendant l'enregistrement de la photo."));
}

bool TPersonnel::HasRepas() const
{
    return PersoCompteParMembre("REPAS_ELEVE", Id);
}

bool TPersonnel::HasPaiementsRepas() const
{
    return PersoCompteParMembre("REPAS_PAIEMENT", Id);
}

void TPersonnel::SetCodeCarte(const QString &codeCarte)
{
    ExigeDroit({.Module = ModuleDroit::Personnel});
    // The cached number is what the staff window shows.
    if (MajConditionnee(QStringLiteral("PERSONNEL"), {{QStringLiteral("PERSONNEL_ID"), Id}},
                        {{QStringLiteral("CODE_CARTE"), QStringLiteral("N° de carte"), CodeCarte, codeCarte}}) ==
        TMajConditionnee::LigneAbsente)
        throw Exception(QStringLiteral("Une erreur s'est produite pendant l'enregistrement du numéro de carte."));
    CodeCarte = codeCarte;
}

void TPersonnel::RelitCodeCarte()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = :nPersonnelId"));
    q.ParamByName(QStringLiteral("nPersonnelId")).SetAsInteger(Id);
    q.Open();
    if (!q.Eof())
        CodeCarte = q.Fields(0).AsString();
}

TMdpDiplomes *TPersonnel::GetDiplomes()
{
    if (!m_listes.Diplomes)
        m_listes.Diplomes = new TMdpDiplomes(Id, Ecole ? Ecole->GetListesDiplomes() : nullptr);
    return m_listes.Diplomes;
}

TInfosFamilles *TPersonnel::GetInfosFamilles()
{
    if (!m_listes.InfosFamilles)
        m_listes.InfosFamilles = new TInfosFamilles(Id);
    return m_listes.InfosFamilles;
}

TPersonnel *TPersonnels::AddOrUpdate(TPersonnel *personnel, const QString &nom, int civilite, int typePersonnel,
                                     const QString &codePays, const QString &numBoite, const QString &codePostal,
                                     const QString &matricule, const QString &localite, const QString &numero,
                                     const QString &adresse, const QString &prenom)
{
    Enregistre(personnel, nom, prenom, adresse, numero, localite, matricule, codePostal, numBoite, codePays,
               typePersonnel, civilite);
    return personnel;
}
