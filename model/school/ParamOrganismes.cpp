/*
 * Validates, saves and deletes outside bodies through the year's loaded collection, keeping memory
 * and database in step. Both entry points clear the message and check the settings right before
 * they look at the collection. A refusal comes back as false with a French message, while a
 * database failure is raised again. Since the collection is changed before the database is
 * written, each path remembers enough to put the collection back when the write does not go
 * through.
 */
#include "model/school/ParamOrganismes.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "model/school/Class_Organisme.h"
#include "platform/Schema.h"

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("ORGANISME_EXTERIEUR");

// Raised inside the deletion's transaction; an EDistributor, so that the
// save lets it through unchanged.
class EOrganismeUtilise : public EDistributor
{
public:
    using EDistributor::EDistributor;
};

bool SaisieValide(const TOrganisme &saisie, QString &message)
{
    if (saisie.NOM.trimmed().isEmpty()) {
        message = QStringLiteral("Le nom de l'organisme est obligatoire.");
        return false;
    }
    // Lengths are measured on the trimmed text because that is what gets stored. A column the
    // schema does not know, or one without a size, gives a width of 0 and is not limited here.
    for (const TColonneOrganisme &c : kColonnesOrganisme) {
        const ColumnDef *colonne = Schema::FindColumn(kTable, QString::fromLatin1(c.Colonne));
        const int largeur = colonne ? colonne->size : 0;
        if (largeur > 0 && (saisie.*c.Membre).trimmed().size() > largeur) {
            message = QStringLiteral("Le champ « %1 » ne peut pas dépasser %2 caractères.")
                          .arg(QString::fromUtf16(c.Libelle))
                          .arg(largeur);
            return false;
        }
    }
    // An empty postal code passes, since all_of is true on an empty text.
    const QString cp = saisie.CODE_POSTAL.trimmed();
    if (!std::all_of(cp.cbegin(), cp.cend(), [](QChar ch) { return ch.isDigit(); })) {
        message = QStringLiteral("Le code postal ne peut contenir que des chiffres.");
        return false;
    }
    return true;
}

TOrganisme *OrganismeExistant(TOrganismes &organismes, int id, QString &message)
{
    TOrganisme *organisme = organismes.FindById(id);
    if (!organisme)
        message =
            QStringLiteral("Cet organisme n'existe plus : il a peut-être été supprimé par un autre poste.");
    return organisme;
}

// The pupils whose record names the body, read in the caller's transaction.
int ElevesPayesPar(int organismeId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE ORGANISME_ID = :iOrganisme"));
    q.ParamByName(QStringLiteral("iOrganisme")).SetAsInteger(organismeId);
    q.Open();
    return q.Fields(0).AsInteger();
}

} // namespace

bool EnregistreOrganisme(TOrganismes &organismes, int id, const TOrganisme &saisie, QString &message,
                         int *nouvelId)
{
    message.clear();
    ExigeDroit(kDroitParametresEcole);
    if (!SaisieValide(saisie, message))
        return false;
    TOrganisme *organisme = id != 0 ? OrganismeExistant(organismes, id, message) : new TOrganisme;
    if (!organisme)
        return false;
    // The whole object is copied before the trimmed values overwrite it, so that a failed save can
    // restore every member and not only the typed ones.
    const TOrganisme avant = *organisme;
    for (const TColonneOrganisme &c : kColonnesOrganisme)
        organisme->*c.Membre = (saisie.*c.Membre).trimmed();
    organismes.Add(organisme);
    try {
        organismes.Save();
    } catch (...) {
        // An existing body gets its former content back. A new one must leave the collection
        // before it is deleted, otherwise the list would keep a pointer to freed memory.
        if (id != 0) {
            *organisme = avant;
        } else {
            organismes.Remove(organisme);
            delete organisme;
        }
        throw;
    }
    if (nouvelId)
        *nouvelId = organisme->Id;
    return true;
}

bool SupprimeOrganisme(TOrganismes &organismes, int id, QString &message)
{
    message.clear();
    ExigeDroit(kDroitParametresEcole);
    TOrganisme *organisme = OrganismeExistant(organismes, id, message);
    if (!organisme)
        return false;
    const QString nom = organisme->NOM;
    // The position is noted before the deletion takes the body out of Items, so that a failure
    // puts it back at the same place in the list.
    const qsizetype place = organismes.Items.indexOf(organisme);
    organismes.Delete(organisme);
    // The row is still there after a failure: so is the body.
    const auto remet = [&] {
        organismes.Deleted.removeOne(organisme);
        organisme->State = osNoChange;
        organismes.Items.insert(place, organisme);
    };
    try {
        // Decided in the deletion's transaction: a record that chose the
        // body meanwhile on another workstation counts.
        SaveDansTransaction(organismes, [&nom](int organismeId) {
            if (const int eleves = ElevesPayesPar(organismeId))
                throw EOrganismeUtilise(
                    QStringLiteral(
                        "L'organisme « %1 » est choisi dans le dossier de %2 élève(s) : il ne peut pas "
                        "être supprimé.")
                        .arg(nom)
                        .arg(eleves));
        });
    } catch (const EOrganismeUtilise &e) {
        // A body in use is an ordinary refusal with its message; other failures restore the list
        // in the same way, then go on to the caller.
        remet();
        message = e.Message();
        return false;
    } catch (...) {
        remet();
        throw;
    }
    return true;
}
